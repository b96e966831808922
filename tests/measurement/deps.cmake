# The measurement tests load every sequence's host plug-in and play it as scansim does.
target_link_libraries(${TEST_TARGET} PRIVATE scansim_core)
target_compile_definitions(${TEST_TARGET} PRIVATE MEASUREMENT_BUILD_DIR="${PROJECT_BINARY_DIR}"
                                                  MEASUREMENT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
