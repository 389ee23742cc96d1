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
shows for them (frames, contact sheets, animated GIFs, videos); plmplay
plays them in a window in step with their song; plmnotes lists the notes
of a MIDI song in a script's terms; plmlyrics writes the script lines that
show a song's lyrics in time with it; plmc-lsp is the language server that
gives editors a script's diagnostics, help on its commands and completion
as it is written; idxroll and
hueprint prepare palette BMP pictures; bmp2png and gif2png convert pictures
to PNG keeping their palette indices.")
set(PLM_PACKAGE_CONTACT "The plm developers <plm-developers@example.org>" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${PLM_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# plmview and plmplay draw text with GNU Unifont's glyphs, and boxes without
# them; they synthesise songs with a General MIDI soundfont, and refuse to
# without one.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "unifont, fluid-soundfont-gm | timgm6mb-soundfont")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)

# The package's changelog, /usr/share/doc/PACKAGE/changelog.gz (the package
# is native: its version has no Debian revision), compressed as the manual
# pages are; the copyright file is installed with the README.
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog
               @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -n9 -c changelog > changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
add_custom_target(changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# `make deb` (the target deb) builds the package into BUILD/deb and checks
# it; the test package.deb does the same in a folder of its own.
get_property(plm_programs GLOBAL PROPERTY PLM_PROGRAMS)
set(plm_check_deb sh ${PROJECT_SOURCE_DIR}/packaging/check_deb.sh ${CMAKE_CPACK_COMMAND}
    ${PROJECT_BINARY_DIR}/CPackConfig.cmake)
add_custom_target(deb
  COMMAND ${plm_check_deb} ${PROJECT_BINARY_DIR}/deb ${plm_programs}
  USES_TERMINAL)
add_dependencies(deb ${plm_programs} changelog)
add_test(NAME package.deb
         COMMAND ${plm_check_deb} ${PROJECT_BINARY_DIR}/package-test ${plm_programs})
