# The main frame's parts and the widgets the program's windows share.
target_sources(BrevantaCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AppLook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ButtonColor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColourChooser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogFindChongfu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileDialogs.cpp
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

# The tabs' close boxes talk to the toolkit's notebook directly. Its headers
# define macros of their own, so that file stays out of the unity batches.
pkg_check_modules(GTK3 REQUIRED gtk+-3.0)
set(_gtk_isystem "")
foreach(dir IN LISTS GTK3_INCLUDE_DIRS)
  list(APPEND _gtk_isystem -isystem ${dir})
endforeach()
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/TabCloseBox.cpp PROPERTIES
  SKIP_UNITY_BUILD_INCLUSION ON
  COMPILE_OPTIONS "${_gtk_isystem}")
target_link_libraries(BrevantaCore PUBLIC ${GTK3_LIBRARIES})
