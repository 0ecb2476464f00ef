# The drawing control (lib/Ordaline/control).
# The renderer: cairo and pango (Cad.cmake), raster pictures decoded by gdk-pixbuf.
pkg_check_modules(GDKPIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
target_sources(Ordaline PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CadRenderer.cpp)
target_link_libraries(Ordaline PUBLIC PkgConfig::GDKPIXBUF)
# The renderer visits only what the entity index finds in the window once
# the index is part of the library (until then it culls every entity by its
# box); its tests compare the two ways then.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/CadIndex.cpp)
  target_compile_definitions(Ordaline PUBLIC ORDALINE_ENTITY_INDEX=1)
endif()
# The drawing control: view, renderer, indexes, snaps, tools and the window.
target_sources(Ordaline PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CadParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CadIndex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CadSnap.cpp
)
