# The main window, driven from outside: starts vorelda.exe with the stand-in
# encoder beside it and works its controls through window messages.
add_executable(window_test ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp)
target_compile_definitions(window_test PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
target_include_directories(window_test PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests/common
  ${CMAKE_CURRENT_BINARY_DIR}/encoder_generated)
# The program's own status texts and font, to measure the texts with.
target_link_libraries(window_test PRIVATE vorelda_platform gtest user32 gdi32 kernel32)
set_target_properties(window_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORELDA_TEST_BIN})

if(TARGET vorelda AND TARGET fake_mencoder)
  add_dependencies(window_test vorelda fake_mencoder)
  set(window_shot ${VORELDA_TEST_BIN}/vorelda-win32)
  add_test(NAME window_test
           COMMAND window_test $<TARGET_FILE:vorelda> $<TARGET_FILE:fake_mencoder> ${window_shot}.bmp)
  set_tests_properties(window_test PROPERTIES TIMEOUT 600)
  # The screenshot as PNG, to look at.
  add_test(NAME window_screenshot COMMAND convert ${window_shot}.bmp ${window_shot}.png)
  set_tests_properties(window_screenshot PROPERTIES DEPENDS window_test)
  # The window after a failed run, with the status line's tooltip showing.
  add_test(NAME window_tooltip_screenshot
           COMMAND convert ${window_shot}-tooltip.bmp ${window_shot}-tooltip.png)
  set_tests_properties(window_tooltip_screenshot PROPERTIES DEPENDS window_test)
else()
  message(WARNING "window_test needs the vorelda and fake_mencoder targets")
endif()
