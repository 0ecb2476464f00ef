# The project tree's commands on projects, directories, the register, the
# item template and a project's norm library.
target_sources(BrevantaCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ProjectCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandFiles.cpp
)
