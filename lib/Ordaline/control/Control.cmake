# The drawing control: view, renderer, indexes, snaps, tools and the window.
# The renderer paints with cairo and pango (Cad.cmake) and decodes raster
# pictures with gdk-pixbuf.
pkg_check_modules(GDKPIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
target_sources(Ordaline PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Ordaline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ControlState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CadTools.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BoxSelectTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BaseSelectTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PointTools.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArcTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AreaTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrawingGesture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MoveTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BasePasteTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RulerTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DuctOperations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FindOperations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CadParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CadIndex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CadSnap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CadRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../BaseDrawingOps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../BaseCopy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OrdalineOperations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JointOperations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ElementOperations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AttributeBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PasteOperations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WiringRoute.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WiringOperations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CountingOperations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ItemPicker.cpp
)
target_link_libraries(Ordaline PUBLIC PkgConfig::GDKPIXBUF)
