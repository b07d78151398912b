# The information header on MP3s made by the real encoder, through the POSIX
# file work.
add_executable(mp3header_tests ${CMAKE_CURRENT_LIST_DIR}/mp3header_test.cpp)
target_include_directories(mp3header_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(mp3header_tests PRIVATE VORELDA_FIXTURE_DIR="${CMAKE_BINARY_DIR}/fixtures")
target_link_libraries(mp3header_tests PRIVATE vorelda_platform GTest::gtest_main)
set_target_properties(mp3header_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORELDA_TEST_BIN})
gtest_discover_tests(mp3header_tests TEST_PREFIX "linux.mp3header." DISCOVERY_TIMEOUT 30
  PROPERTIES TIMEOUT 120)
