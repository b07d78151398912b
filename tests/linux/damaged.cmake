# Damaged videos that once crashed the encoder or kept it spinning
# (tests/media/damaged, kept by the encoder fuzzer): each ends by itself
# within 20 s, by no signal and without a sanitizer report, through the
# project's encoder and through its AddressSanitizer/UBSan build. One test
# per video and build. The sanitizer build of the program adds nothing here.
set(VORELDA_MENCODER_LINUX_ASAN_DIR "" CACHE PATH "Folder that mencoder/build.sh linux-asan made")
if(NOT VORELDA_SANITIZE)
  file(GLOB damaged CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/media/damaged/*)
  list(FILTER damaged EXCLUDE REGEX "/README")
  set(script ${CMAKE_CURRENT_LIST_DIR}/damaged_test.sh)
  foreach(video ${damaged})
    get_filename_component(name ${video} NAME)
    if(VORELDA_MENCODER_LINUX_DIR)
      add_test(NAME linux.damaged.${name}
               COMMAND bash ${script} ${VORELDA_MENCODER_LINUX_DIR}/mencoder ${video})
      set_tests_properties(linux.damaged.${name} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
    endif()
    if(VORELDA_MENCODER_LINUX_ASAN_DIR)
      add_test(NAME linux.damaged-asan.${name}
               COMMAND bash ${script} ${VORELDA_MENCODER_LINUX_ASAN_DIR}/mencoder ${video})
      set_tests_properties(linux.damaged-asan.${name} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
    endif()
  endforeach()
endif()
