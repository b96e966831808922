target_link_libraries(${TEST_TARGET} PRIVATE json_headers)
target_compile_definitions(${TEST_TARGET} PRIVATE
    NATIVE_CONTROLLER_DIR="${PROJECT_BINARY_DIR}/controller"
    POWERPC_CONTROLLER_DIR="${PROJECT_BINARY_DIR}/powerpc/controller"
    PROTOCOL_DIR="${PROJECT_SOURCE_DIR}/protocols"
    SCANNER_DIR="${PROJECT_SOURCE_DIR}/scanners")
