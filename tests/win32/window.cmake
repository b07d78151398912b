# The main window, driven from outside: starts vorelda.exe with the stand-in
# encoder beside it and works its controls through window messages.
add_executable(window_test
  ${CMAKE_CURRENT_LIST_DIR}/window_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_layout_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_runs_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_names_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_drop_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_queue_test.cpp)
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
  set_tests_properties(window_test PROPERTIES TIMEOUT 600 ENVIRONMENT VORELDA_EXPECT_CODE_PAGE=936)
  # The names a code page lacks once more on a Western system (code page
  # 1252), where the Chinese ones are among them. Alone: a process in
  # another locale rewrites the prefix's regional settings.
  add_test(NAME window_test.de_DE
           COMMAND window_test $<TARGET_FILE:vorelda> $<TARGET_FILE:fake_mencoder>
                   --gtest_filter=WindowTest.NamesOutsideTheCodePageArePickedDroppedAndConverted)
  set_tests_properties(window_test.de_DE PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE
                       ENVIRONMENT "VORELDA_WINE_LOCALE=de_DE.UTF-8;VORELDA_EXPECT_CODE_PAGE=1252")
  # The screenshot as PNG, to look at.
  add_test(NAME window_screenshot COMMAND convert ${window_shot}.bmp ${window_shot}.png)
  set_tests_properties(window_screenshot PROPERTIES DEPENDS window_test)
  # The window after a failed run, with the status line's tooltip showing.
  add_test(NAME window_tooltip_screenshot
           COMMAND convert ${window_shot}-tooltip.bmp ${window_shot}-tooltip.png)
  set_tests_properties(window_tooltip_screenshot PROPERTIES DEPENDS window_test)
  # The project's own Windows encoder on such a name, when it has been built.
  add_test(NAME window_test.real_encoder
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/real_encoder.sh
                   ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh $<TARGET_FILE:window_test>
                   $<TARGET_FILE:vorelda> "${VORELDA_MENCODER_DIR}")
  set_tests_properties(window_test.real_encoder PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE
                       SKIP_RETURN_CODE 77)
  # A queue of videos from the command line: chosen, the second running, the
  # sum at the end with its tooltip.
  foreach(state queue-chosen queue-running queue-summary)
    add_test(NAME window_${state}_screenshot
             COMMAND convert ${window_shot}-${state}.bmp ${window_shot}-${state}.png)
    set_tests_properties(window_${state}_screenshot PROPERTIES DEPENDS window_test)
  endforeach()
  # The window after a run on a name the code page lacks, its tooltip showing.
  add_test(NAME window_names_screenshot
           COMMAND convert ${window_shot}-names.bmp ${window_shot}-names.png)
  set_tests_properties(window_names_screenshot PROPERTIES DEPENDS window_test)
else()
  message(WARNING "window_test needs the vorelda and fake_mencoder targets")
endif()
