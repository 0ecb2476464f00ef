# The project manager window: its frame, the project tree with dragging,
# the notice pane and the openers of the child windows.
target_sources(BrevantaCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ManageFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ManageGonggaoWnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ManageTreeWnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeIcons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeNodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowOpeners.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XTreeCtrl.cpp
)
