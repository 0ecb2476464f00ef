# The main frame's parts and the widgets the program's windows share.
target_sources(BrevantaCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AppLook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ButtonColor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColourChooser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Icons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainToolBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuResources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PathDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SortStringArray.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TabCloseBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TickList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ToolBarButtons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XPToolBar.cpp
)
