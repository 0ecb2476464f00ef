# Deleting drawings into the recycle bin, restoring, purging, pasting.
brevanta_test(recycle_bin_tests WX APP ${CMAKE_SOURCE_DIR}/tests/app/AppTestMain.cpp
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RecycleBinTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PasteDrawingsTest.cpp
  LIBS BrevantaCore)
