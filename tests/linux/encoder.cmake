# The POSIX encoder run and KillProc, against the real mencoder.
add_executable(encoder_tests
  ${CMAKE_CURRENT_LIST_DIR}/runcmd_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/killproc_test.cpp)
target_include_directories(encoder_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(encoder_tests PRIVATE
  VORELDA_FIXTURE_DIR="${CMAKE_BINARY_DIR}/fixtures")
target_link_libraries(encoder_tests PRIVATE vorelda_platform GTest::gtest_main)
set_target_properties(encoder_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORELDA_TEST_BIN})
gtest_discover_tests(encoder_tests TEST_PREFIX "linux.encoder." DISCOVERY_TIMEOUT 30
  PROPERTIES TIMEOUT 120)
