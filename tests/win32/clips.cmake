# The zip's mencoder.exe under Wine on clips of every common kind of video:
# each begins on the asked second and lasts the asked length, and the
# encoder exits.
if(VORELDA_MENCODER_DIR AND EXISTS ${VORELDA_MENCODER_DIR}/mencoder.exe)
  add_test(NAME win32.clips
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/common/clips.sh ${CMAKE_BINARY_DIR}/fixtures/clips
                   ${VORELDA_MENCODER_DIR}/mencoder.exe ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)
  set_tests_properties(win32.clips PROPERTIES TIMEOUT 1200 RUN_SERIAL TRUE)
endif()
