# The project manager window: tree, renaming, dragging, register, openers.
find_package(X11 REQUIRED)
brevanta_test(manager_tests WX APP ${CMAKE_SOURCE_DIR}/tests/app/AppTestMain.cpp
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ManagerTreeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ManagerRenameTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProjectLockTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ManagerDragTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowOpenersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../shell/ScreenPicture.cpp
  LIBS BrevantaCore X11::X11)
