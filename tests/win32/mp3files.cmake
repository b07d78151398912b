# The MP3 header's file work against the real Windows calls, on the MP3 the
# real encoder wrote (fixtures/mencoder-mp3.mp3, built in by encoder.cmake).
add_executable(mp3files_win32_test ${CMAKE_CURRENT_LIST_DIR}/mp3files_test.cpp)
target_include_directories(mp3files_win32_test PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/encoder_generated)
target_compile_options(mp3files_win32_test PRIVATE -Wall -Wextra)
target_link_libraries(mp3files_win32_test PRIVATE vorelda_platform gtest_main gtest)
set_target_properties(mp3files_win32_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORELDA_TEST_BIN})
add_test(NAME win32.encoder.mp3files COMMAND mp3files_win32_test)
set_tests_properties(win32.encoder.mp3files PROPERTIES TIMEOUT 120)
