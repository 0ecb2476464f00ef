# The project tree's commands, driven through the running program's tree.
brevanta_test(project_commands_tests WX APP ${CMAKE_SOURCE_DIR}/tests/app/AppTestMain.cpp
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CommandsTest.cpp
  LIBS BrevantaCore)
