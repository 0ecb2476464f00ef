# The drawing control: the window, its tools.
target_sources(Ordaline PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Ordaline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CadTools.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BoxSelectTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BaseSelectTool.cpp
)
