# Drawing model: DXF and picture reading, the entity file.
brevanta_test(cad_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DxfReadTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EntityFileTest.cpp
  LIBS Ordaline)
target_compile_definitions(cad_tests PRIVATE CAD_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data/dxf")

# The renderer: painted into images and read back pixel by pixel.
brevanta_test(cad_render_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CadRenderTest.cpp
  LIBS Ordaline)
target_compile_definitions(cad_render_tests PRIVATE CAD_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data/dxf")
# The drawing control's geometry, indexes, picking and snaps (no window).
brevanta_test(cad_index_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CadIndexTest.cpp
  LIBS Ordaline)
# The model of the drawing window: layers, the saved base-drawing state, a
# drawing loaded with its stored elements.
brevanta_test(cad_model_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CadModelTest.cpp LIBS Ordaline)
target_compile_definitions(cad_model_tests PRIVATE CAD_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data/dxf"
                                                   ORDALINE_TEST_PROGRAM_DIR="${BREVANTA_PROGRAM_DIR}")
