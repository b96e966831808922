# The physics tests play the built deliverable; the gating test writes a scanner file and a protocol of its own.
if(TARGET physics_fixture)
    target_link_libraries(${TEST_TARGET} PRIVATE physics_fixture)
endif()
target_link_libraries(${TEST_TARGET} PRIVATE ${CMAKE_DL_LIBS} json_headers)
target_compile_definitions(${TEST_TARGET} PRIVATE SCANNER_DIR="${PROJECT_SOURCE_DIR}/scanners")
target_compile_definitions(${TEST_TARGET} PRIVATE KAD_ORM_BUILD_DIR="${PROJECT_BINARY_DIR}")
