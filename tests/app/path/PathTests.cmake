# The path an estimator walks through the running program, end to end: a
# new project, a DXF plan, every measuring tool, rows, recalculations, undo,
# the delete question, the Excel export and what the canvas shows.
find_package(X11 REQUIRED)
if(NOT TARGET PkgConfig::MINIZIP)
  pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
endif()
brevanta_test(path_tests WX APP ${CMAKE_SOURCE_DIR}/tests/app/AppTestMain.cpp
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TakeoffPathTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../shell/ScreenPicture.cpp
  LIBS BrevantaCore X11::X11 PkgConfig::MINIZIP)
brevanta_paths(path_tests PRIVATE BREVANTA_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR})
