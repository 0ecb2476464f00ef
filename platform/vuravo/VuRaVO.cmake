# The grid wrapper CVuRaVO over wxGrid (included from platform/CMakeLists.txt).
target_sources(BrevantaPlatform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/VuRaVO.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VuRaVOData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VuRaVODraw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VuRaVOMarkup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VuRaVOPrint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VuRaVOSetup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VuRaVOWindow.cpp
)
