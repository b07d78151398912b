# The project's encoder on clips of every common kind of video: each begins
# on the asked second and lasts the asked length, and the encoder exits.
if(VORELDA_MENCODER_LINUX_DIR AND EXISTS ${VORELDA_MENCODER_LINUX_DIR}/mencoder)
  add_test(NAME linux.clips
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/common/clips.sh ${CMAKE_BINARY_DIR}/fixtures/clips
                   ${VORELDA_MENCODER_LINUX_DIR}/mencoder)
  set_tests_properties(linux.clips PROPERTIES TIMEOUT 900 RESOURCE_LOCK clips-media)
endif()
