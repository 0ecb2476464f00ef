# Adding, adding as layout and replacing drawings through the project tree.
find_package(X11 REQUIRED)
brevanta_test(add_drawings_tests WX APP ${CMAKE_SOURCE_DIR}/tests/app/AppTestMain.cpp
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AddDrawingsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../shell/ScreenPicture.cpp
  LIBS BrevantaCore X11::X11)
brevanta_paths(add_drawings_tests PRIVATE CAD_DWG_DATA_DIR=${CMAKE_SOURCE_DIR}/tests/data/dwg)
# Adding drawings killed midway, then the project loaded again.
brevanta_test(add_drawings_kill_tests WX APP ${CMAKE_SOURCE_DIR}/tests/app/AppTestMain.cpp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AddDrawingsKillTest.cpp
  LIBS BrevantaCore)
