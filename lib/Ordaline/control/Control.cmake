# The base-drawing and element commands of the drawing control: the model side.
target_sources(Ordaline PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../BaseDrawingOps.cpp
)
