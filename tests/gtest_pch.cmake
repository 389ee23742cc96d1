# GoogleTest's header, precompiled once per build tree and used by every
# target that links GoogleTest (the test programs and their fixtures):
# reading it is a large part of the compile time of a test file. Included at
# the end of the top CMakeLists.txt, once every target exists, so a new test
# program gets it without a line of its own. ccache compiles files with a
# precompiled header only with CCACHE_SLOPPINESS=pch_defines,time_macros
# (and otherwise runs the compiler itself); -DPLM_PRECOMPILE_GTEST=OFF
# leaves the header out.
option(PLM_PRECOMPILE_GTEST "Precompile GoogleTest's header for the test programs" ON)
if(NOT PLM_PRECOMPILE_GTEST)
  return()
endif()

file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/gtest_pch.cc
     CONTENT "// The owner of GoogleTest's precompiled header.\n")
add_library(plm_gtest_pch OBJECT ${CMAKE_CURRENT_BINARY_DIR}/gtest_pch.cc)
target_link_libraries(plm_gtest_pch PRIVATE GTest::gtest)
target_precompile_headers(plm_gtest_pch PRIVATE <gtest/gtest.h> <filesystem>)

# Every target of DIR and of the folders below it, into the variable OUT.
function(plm_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    plm_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

plm_targets_below(${PROJECT_SOURCE_DIR} plm_all_targets)
foreach(target IN LISTS plm_all_targets)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$"
     OR target STREQUAL plm_gtest_pch)
    continue()
  endif()
  get_target_property(libraries ${target} LINK_LIBRARIES)
  if(libraries MATCHES "GTest::")
    target_precompile_headers(${target} REUSE_FROM plm_gtest_pch)
  endif()
endforeach()
