# The grid wrapper CVuRaVO: data, markups and layout, the real window under
# Xvfb, and printing (included from tests/platform/CMakeLists.txt).
brevanta_test(vuravo_tests WX
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/VuRaVODataTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/VuRaVOWindowTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/VuRaVOPrintTest.cpp
  LIBS BrevantaPlatform)
