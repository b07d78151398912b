# The Linux main window, driven offscreen against the real encoder.
add_executable(window_test ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp)
target_link_libraries(window_test PRIVATE vorelda_platform GTest::gtest)
target_include_directories(window_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
target_compile_definitions(window_test PRIVATE
  VORELDA_TEST_BIN_DIR="${VORELDA_TEST_BIN}"
  VORELDA_BUILD_DIR="${CMAKE_BINARY_DIR}"
  VORELDA_OWN_ENCODER="${CMAKE_BINARY_DIR}/mencoder")
if(TARGET vorelda_encoder)
  add_dependencies(window_test vorelda_encoder)
endif()
set_target_properties(window_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORELDA_TEST_BIN})
gtest_discover_tests(window_test TEST_PREFIX "window." DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
