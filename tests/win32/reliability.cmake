# Reliability of the Windows program: bad input, misbehaving encoders, long
# use and Abort at awkward moments, through the real window with the stand-in
# encoders. One display and one window at a time, so the cases run serially.
add_executable(reliability_encoder ${CMAKE_CURRENT_LIST_DIR}/reliability_encoder.cpp)
target_compile_options(reliability_encoder PRIVATE -Wall -Wextra)
set_target_properties(reliability_encoder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORELDA_TEST_BIN})

add_executable(reliability_win32_test
  ${CMAKE_CURRENT_LIST_DIR}/reliability_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reliability_paths_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reliability_inputs_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reliability_encoders_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reliability_long_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reliability_app.cpp)
target_include_directories(reliability_win32_test PRIVATE
  ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(reliability_win32_test PRIVATE
  UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
target_compile_options(reliability_win32_test PRIVATE -Wall -Wextra)
target_link_libraries(reliability_win32_test PRIVATE vorelda_platform gtest psapi user32 kernel32)
set_target_properties(reliability_win32_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORELDA_TEST_BIN})

if(TARGET vorelda AND TARGET fake_mencoder)
  add_dependencies(reliability_win32_test vorelda fake_mencoder reliability_encoder)
  foreach(name
      InputPaths
      OldOutputIsUntouchedWhenTheEncoderDoesNotRun
      AbortKeepsThePartialOutput
      ClipFields
      EndingsSayWhatWentWrong
      ClipProgressCountsTheClip
      EncoderEndedFromOutsideIsAFailureWithItsCode
      AbortDuringASilentPauseIsServedAtOnce
      FloodOfOutputKeepsMemoryBounded
      NulAndInvalidBytesKeepTheWindowSane
      GrandchildHoldingThePipeDoesNotHoldTheRun
      EncoderThatClosesItsOutputButLingersIsAFailure
      EveryInputGetsTheSameCommandLine
      EncoderThatHangsAtItsEndIsEndedAfterFiveSeconds
      TwoHundredRunsLeakNothing
      AbortWhileIdleTwiceAndDuringTheLastChunk)
    add_test(NAME win32.reliability.${name}
             COMMAND reliability_win32_test $<TARGET_FILE:vorelda> $<TARGET_FILE:fake_mencoder>
                     $<TARGET_FILE:reliability_encoder> --gtest_filter=Reliability.${name})
    set_tests_properties(win32.reliability.${name} PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
  endforeach()
endif()
