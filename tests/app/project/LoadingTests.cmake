# Loading a project's rows with the automatic backup; review mode, its
# password and its dialog.
brevanta_test(project_loading_tests WX APP ${CMAKE_SOURCE_DIR}/tests/app/AppTestMain.cpp
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/LoadingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReviewTest.cpp
  LIBS BrevantaCore)
