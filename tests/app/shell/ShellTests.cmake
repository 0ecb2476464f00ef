# The shell's helpers, progress dialog and about box, with the program's own
# application object (the progress counters are its members). The progress
# strip is checked on the screen itself, read back through Xlib.
find_package(X11 REQUIRED)
brevanta_test(shell_tests WX APP ${CMAKE_SOURCE_DIR}/tests/app/AppTestMain.cpp
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DialogJinduTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextProgressCtrlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScreenPicture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AppHelpersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AboutDlgTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SiteAddressesTest.cpp
  LIBS BrevantaCore X11::X11)
