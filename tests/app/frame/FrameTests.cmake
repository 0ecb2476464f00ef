# The main frame and the shared widgets, with the program's own application
# object (the frame keeps the look in it).
brevanta_test(frame_tests WX APP ${CMAKE_SOURCE_DIR}/tests/app/AppTestMain.cpp
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MainFrameTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WidgetsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DialogFindChongfuTest.cpp
  LIBS BrevantaCore)
