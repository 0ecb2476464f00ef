# Drawing model: DXF and picture reading, the entity file.
brevanta_test(cad_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DxfReadTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EntityFileTest.cpp
  LIBS Ordaline)
target_compile_definitions(cad_tests PRIVATE CAD_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data/dxf")
# The drawing control's base-drawing commands, model side.
brevanta_test(base_drawing_ops_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BaseDrawingOpsTest.cpp
  LIBS Ordaline)
