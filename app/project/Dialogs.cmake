# The project folder dialogs, the default project folder, and the documents,
# contact and update dialogs.
target_sources(BrevantaCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DialogAddProject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogBeifen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogGengxin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogGongju.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogLianxi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogNewProject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogSetting.cpp
)
