# Deleting drawings into the recycle bin, restoring and purging them, and
# copying drawings and value lists between projects.
target_sources(BrevantaCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DeleteDrawings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PasteDrawings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogLaji.cpp
)
