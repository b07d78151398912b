# The program with the encoder the zip ships (packaging/mencoder), on
# real videos and real disks. The media script runs as root: it mounts the
# small disks the endings need.
if(VORELDA_MENCODER_DIR AND TARGET vorelda AND TARGET zip)
  set(encoder ${VORELDA_MENCODER_DIR}/mencoder.exe)
  set(media ${VORELDA_TEST_BIN}/realencoder)
  set(script ${CMAKE_CURRENT_LIST_DIR}/realencoder_media.sh)
  get_target_property(zip zip VORELDA_FILE)

  add_executable(realencoder_test
    ${CMAKE_CURRENT_LIST_DIR}/realencoder_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reliability_app.cpp)
  target_include_directories(realencoder_test PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(realencoder_test PRIVATE
    UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  target_compile_options(realencoder_test PRIVATE -Wall -Wextra)
  target_link_libraries(realencoder_test PRIVATE vorelda_platform gtest psapi user32 kernel32)
  set_target_properties(realencoder_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORELDA_TEST_BIN})
  add_dependencies(realencoder_test vorelda zip)

  add_test(NAME win32.realencoder.setup COMMAND bash ${script} setup ${media})
  add_test(NAME win32.realencoder.cleanup COMMAND bash ${script} cleanup ${media})
  set_tests_properties(win32.realencoder.setup PROPERTIES FIXTURES_SETUP realmedia TIMEOUT 300)
  set_tests_properties(win32.realencoder.cleanup PROPERTIES FIXTURES_CLEANUP realmedia)

  set(runs)
  foreach(name
      RealEncoder.WholeVideoWithAChineseName
      RealEncoder.ClipOfSevenSecondsFromSecondFive
      RealEncoder.NameOutsideTheCodePageInAFolderWithBlanks
      RealEncoder.ClipOfAnMp4WithSparseKeyframes
      RealEncoder.SoundAloneWholeAndAsAClip
      RealEncoder.ProgressRisesToTheEnd
      RealEncoder.EndingsSayWhatWentWrong
      RealEncoder.AbortEndsTheEncoderAndKeepsThePartialFile
      RealEncoder.ClosingTheWindowEndsTheEncoder
      RealEncoder.EndingTheProgramFromOutsideEndsTheEncoder
      RealEncoder.DamagedVideosEndByThemselves
      RealEncoder.DamagedVideoFailsByItselfAndLeavesNoEncoder
      UnpackedZip.ConvertsAVideoAsItIs)
    add_test(NAME win32.realencoder.${name}
             COMMAND realencoder_test $<TARGET_FILE:vorelda> ${encoder} ${media}
                     ${VORELDA_TEST_BIN}/zip-unpacked --gtest_filter=${name})
    set_tests_properties(win32.realencoder.${name} PROPERTIES
      TIMEOUT 600 RUN_SERIAL TRUE FIXTURES_REQUIRED "realmedia;zip_unpacked")
    list(APPEND runs win32.realencoder.${name})
  endforeach()
  # The MP3s' lengths, read with ffprobe once the runs have left them.
  add_test(NAME win32.realencoder.lengths COMMAND bash ${script} check ${media})
  set_tests_properties(win32.realencoder.lengths PROPERTIES
    DEPENDS "${runs}" FIXTURES_REQUIRED realmedia)
endif()
