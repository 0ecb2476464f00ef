# The drawing commands that add drawings to a project and replace them, with
# the add-drawings dialog.
target_sources(BrevantaCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AddDrawings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogAddDraw.cpp
)
