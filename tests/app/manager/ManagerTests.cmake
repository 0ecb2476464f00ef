# The project manager window: tree, renaming, dragging, register, openers.
find_package(X11 REQUIRED)
brevanta_test(manager_tests WX SHARDS 2 APP ${CMAKE_SOURCE_DIR}/tests/app/AppTestMain.cpp
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ManagerTreeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ManagerRenameTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProjectLockTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ManagerDragTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowOpenersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawingCommandsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawingFrameTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UndoHistoryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MeasuredValuesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DataPanesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SelectionDisplayTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SelectionRowsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ItemTemplateEventsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RowEventsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ElementEventsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UndoReplayTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScaleColourTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZhantieImportTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UndoReplayOtherTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UndoReplayModifyTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DoUndoRedoTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FormulaPaneTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PanesFollowRowsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RestoreBackupTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ElementEditsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BreakElementsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SplitQuantitiesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BaseCopyPasteTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SwitchSplitDrawingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LayerDialogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RowsFromDrawingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PasteElementsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SelectedRowsViewerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RecalcRowsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawnOverlaysTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ControlGesturesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawingGuidanceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawingWindowLayoutTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../shell/ScreenPicture.cpp
  LIBS BrevantaCore X11::X11)
# The export tests read the written workbooks back.
if(NOT TARGET PkgConfig::MINIZIP)
  pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
endif()
target_link_libraries(manager_tests PRIVATE PkgConfig::MINIZIP)
target_compile_definitions(manager_tests PRIVATE BREVANTA_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
