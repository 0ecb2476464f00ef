# The project folder dialogs, the default project folder, and the documents,
# contact and update dialogs.
brevanta_test(project_dialogs_tests WX APP ${CMAKE_SOURCE_DIR}/tests/app/AppTestMain.cpp
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ProjectDialogsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BackupDialogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BackupManagerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DocumentsDialogTest.cpp
  LIBS BrevantaCore)
