# Review mode, its password and its dialog, on projects loaded as the
# project tests load them (tests/project/LoadingFixture.h).
brevanta_test(review_tests WX APP ${CMAKE_SOURCE_DIR}/tests/app/AppTestMain.cpp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReviewTest.cpp
  LIBS BrevantaCore)
