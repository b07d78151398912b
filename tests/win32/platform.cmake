# The main window's platform link on its own: the event pump a run calls
# after every read.
add_executable(platform_win32_test ${CMAKE_CURRENT_LIST_DIR}/platform_test.cpp)
target_compile_options(platform_win32_test PRIVATE -Wall -Wextra)
target_link_libraries(platform_win32_test PRIVATE vorelda_platform gtest_main gtest)
set_target_properties(platform_win32_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORELDA_TEST_BIN})
add_test(NAME win32.window.platform COMMAND platform_win32_test)
set_tests_properties(win32.window.platform PROPERTIES TIMEOUT 120)
