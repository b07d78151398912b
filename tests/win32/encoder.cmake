# The captured encoder run and KillProc against the real Windows calls, with
# fake_mencoder.exe standing in for the encoder. Other parts of the suite use
# the fake_mencoder target too (copied as mencoder.exe).

# The recorded encoder output, built into the stand-in and into the tests as
# byte lists: fixtures/mencoder-transcript.txt as encoder_transcript.inc, and
# each other fixtures/mencoder-NAME.txt (the endings) as transcript_NAME.inc.
set(encoder_generated ${CMAKE_CURRENT_BINARY_DIR}/encoder_generated)
function(vorelda_byte_list source target)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  file(CONFIGURE OUTPUT ${encoder_generated}/${target} CONTENT "${bytes}\n")
endfunction()
vorelda_byte_list(${CMAKE_CURRENT_LIST_DIR}/fixtures/mencoder-transcript.txt encoder_transcript.inc)
foreach(ending clip diskfull hang missing nosound notvideo readonly soundonly mp3
               win32-opus win32-cutend win32-cutfront win32-change)
  vorelda_byte_list(${CMAKE_CURRENT_LIST_DIR}/fixtures/mencoder-${ending}.txt transcript_${ending}.inc)
endforeach()
# The MP3 the encoder wrote in the mp3 ending, as recorded_mp3.inc.
vorelda_byte_list(${CMAKE_CURRENT_LIST_DIR}/fixtures/mencoder-mp3.mp3 recorded_mp3.inc)

add_executable(fake_mencoder ${CMAKE_CURRENT_LIST_DIR}/fake_mencoder.cpp)
target_include_directories(fake_mencoder PRIVATE ${encoder_generated})
target_compile_options(fake_mencoder PRIVATE -Wall -Wextra)
target_link_libraries(fake_mencoder PRIVATE shell32 kernel32)
set_target_properties(fake_mencoder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORELDA_TEST_BIN})

foreach(part runcmd killproc child wait)
  add_executable(encoder_${part}_tests
    ${CMAKE_CURRENT_LIST_DIR}/${part}_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/encoder_test_procs.cpp)
  target_include_directories(encoder_${part}_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${encoder_generated})
  target_compile_options(encoder_${part}_tests PRIVATE -Wall -Wextra)
  target_link_libraries(encoder_${part}_tests PRIVATE vorelda_platform gtest_main gtest)
  set_target_properties(encoder_${part}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORELDA_TEST_BIN})
  add_dependencies(encoder_${part}_tests fake_mencoder)
  add_test(NAME win32.encoder.${part} COMMAND encoder_${part}_tests)
  set_tests_properties(win32.encoder.${part} PROPERTIES TIMEOUT 300)
endforeach()
