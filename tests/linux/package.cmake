# The Debian package the build makes (packaging/, the deb target), checked
# as a user gets it.
if(TARGET deb)
  get_target_property(deb deb VORELDA_FILE)
  set(script ${CMAKE_CURRENT_LIST_DIR}/package_test.sh)
  add_test(NAME package.lint COMMAND bash ${script} lint ${deb})
  add_test(NAME package.files COMMAND bash ${script} files ${deb} ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  add_test(NAME package.runs COMMAND bash ${script} runs ${deb} ${CMAKE_BINARY_DIR}/package-window.png)
  add_test(NAME package.fonts COMMAND bash ${script} fonts ${deb} ${PROJECT_SOURCE_DIR}
           ${CMAKE_BINARY_DIR}/package-window-fonts.png)
  set_tests_properties(package.lint package.files package.runs package.fonts PROPERTIES TIMEOUT 300)

  # The packages of `make dist` are the same bytes wherever and whenever
  # they are built. It builds both packages twice, so it runs alone.
  add_test(NAME package.reproducible
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/reproducible_test.sh ${PROJECT_SOURCE_DIR}
                   ${VORELDA_TEST_BIN}/reproducible)
  set_tests_properties(package.reproducible PROPERTIES
                       TIMEOUT 1800 RUN_SERIAL TRUE SKIP_RETURN_CODE 77)
endif()
