# Song timing from MIDI files and the file-name helpers: a library of their
# own, so the compiler and its tests link them without the rest of the driver.
# Included from this folder's CMakeLists.txt.
add_library(plmc_timing
  ${CMAKE_CURRENT_LIST_DIR}/midi.cc
  ${CMAKE_CURRENT_LIST_DIR}/subr.cc)
target_include_directories(plmc_timing PUBLIC ${PROJECT_SOURCE_DIR})

add_executable(midi_test ${CMAKE_CURRENT_LIST_DIR}/midi_test.cc)
target_link_libraries(midi_test plmc_timing GTest::gtest_main)
gtest_discover_tests(midi_test)

add_executable(subr_test ${CMAKE_CURRENT_LIST_DIR}/subr_test.cc)
target_link_libraries(subr_test plmc_timing GTest::gtest_main)
gtest_discover_tests(subr_test)
