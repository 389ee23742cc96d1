# The Debian package of the tool chain, made by CPack's DEB generator from
# the installed files: the programs, their manual pages and the documents.
# Its runtime dependencies are found by dpkg-shlibdeps (dpkg-dev) from the
# libraries the programs link, not written by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "compiler and picture tools for PLM picture-and-text shows")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "plmc compiles EPL scripts into PLM event files that a player runs in step
with a MIDI song; plmdump lists PLM files; plmview draws what a player
shows for them (frames, contact sheets, animated GIFs); idxroll and hueprint prepare
palette BMP pictures; bmp2png and gif2png convert pictures to PNG keeping
their palette indices.")
set(PLM_PACKAGE_CONTACT "PLM tool chain maintainers <plm@localhost>" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${PLM_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# plmview draws text with GNU Unifont's glyphs, and boxes without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS unifont)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)

# `make deb` (the target deb) builds the package into BUILD/deb and checks
# it; the test package.deb does the same in a folder of its own.
get_property(plm_programs GLOBAL PROPERTY PLM_PROGRAMS)
set(plm_check_deb sh ${PROJECT_SOURCE_DIR}/packaging/check_deb.sh ${CMAKE_CPACK_COMMAND}
    ${PROJECT_BINARY_DIR}/CPackConfig.cmake)
add_custom_target(deb
  COMMAND ${plm_check_deb} ${PROJECT_BINARY_DIR}/deb ${plm_programs}
  USES_TERMINAL)
add_dependencies(deb ${plm_programs})
add_test(NAME package.deb
         COMMAND ${plm_check_deb} ${PROJECT_BINARY_DIR}/package-test ${plm_programs})
