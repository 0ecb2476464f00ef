# The shell's helpers, about box and web addresses, with the program's own
# application object.
brevanta_test(shell_tests WX APP ${CMAKE_SOURCE_DIR}/tests/app/AppTestMain.cpp
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AppHelpersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AboutDlgTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SiteAddressesTest.cpp
  LIBS BrevantaCore)
