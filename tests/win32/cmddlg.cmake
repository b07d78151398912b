# The real Open and Save As dialogs under Wine: a watcher thread finds the
# dialog, reads what it shows and presses its buttons. One display, so the
# cases run one after another.
add_executable(cmddlg_win32_test ${CMAKE_CURRENT_LIST_DIR}/cmddlg_test.cpp)
target_link_libraries(cmddlg_win32_test PRIVATE vorelda_platform gtest_main)
set_target_properties(cmddlg_win32_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORELDA_TEST_BIN})
foreach(name
    OpenReturnsTheChosenPath
    AbsentOrEmptyFolderMeansTheCurrentDirectory
    CancelReturnsOneNulCharacter
    NonzeroTypeOpensAndZeroSaves
    SaveReturnsATypedName
    TitleAndFiltersReachTheDialog
    FileNameIsCutTo255Characters
    MultipleChoiceReturnsTheFolderAndEachName)
  add_test(NAME win32.cmddlg.${name}
           COMMAND cmddlg_win32_test --gtest_filter=CmdDlgWin32Test.${name})
  set_tests_properties(win32.cmddlg.${name} PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE)
endforeach()
