# The Open and Save As dialogs over Qt's own file dialog, driven from a timer
# on the offscreen platform; QTest clicks its rows and buttons.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(cmddlg_qt_test ${CMAKE_CURRENT_LIST_DIR}/cmddlg_test.cpp)
target_link_libraries(cmddlg_qt_test PRIVATE vorelda_platform GTest::gtest Qt6::Test)
set_target_properties(cmddlg_qt_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORELDA_TEST_BIN})
gtest_discover_tests(cmddlg_qt_test
  TEST_PREFIX "linux.cmddlg."
  DISCOVERY_TIMEOUT 60
  DISCOVERY_EXTRA_ARGS ""
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120 RUN_SERIAL TRUE)
