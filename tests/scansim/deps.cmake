# scansim's tests drive its library and the fixture directly, and the scansim program itself for the command line.
target_link_libraries(${TEST_TARGET} PRIVATE physics_fixture)
target_compile_definitions(${TEST_TARGET} PRIVATE SCANSIM_PROGRAM="${PROJECT_BINARY_DIR}/scansim"
                                                  SCANSIM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(${TEST_TARGET} scansim)
