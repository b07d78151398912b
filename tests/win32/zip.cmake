# The portable zip the build makes (packaging/): its files, and its
# vorelda.exe started under Wine by the window test.
if(TARGET zip AND TARGET window_test AND TARGET fake_mencoder)
  get_target_property(zip zip VORELDA_FILE)
  set(unpacked ${VORELDA_TEST_BIN}/zip-unpacked)
  add_test(NAME win32.zip.contents
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/zip_test.sh ${zip} ${PROJECT_VERSION} ${unpacked}
                   ${VORELDA_SOURCE_DATE_EPOCH})
  add_test(NAME win32.zip.window
           COMMAND window_test ${unpacked}/vorelda.exe $<TARGET_FILE:fake_mencoder>
                   --gtest_filter=WindowTest.ShowsTheFormAsDesigned)
  set_tests_properties(win32.zip.contents PROPERTIES TIMEOUT 120 FIXTURES_SETUP zip_unpacked)
  set_tests_properties(win32.zip.window PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED zip_unpacked)
endif()
