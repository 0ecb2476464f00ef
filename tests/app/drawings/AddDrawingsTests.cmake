# Adding, adding as layout and replacing drawings through the project tree.
brevanta_test(add_drawings_tests WX APP ${CMAKE_SOURCE_DIR}/tests/app/AppTestMain.cpp
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AddDrawingsTest.cpp
  LIBS BrevantaCore)
