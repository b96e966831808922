# The refusal tests play the built deliverables on scanner files of their own, made from the site's.
if(TARGET physics_fixture)
    target_link_libraries(${TEST_TARGET} PRIVATE physics_fixture)
endif()
target_link_libraries(${TEST_TARGET} PRIVATE ${CMAKE_DL_LIBS} json_headers)
target_compile_definitions(${TEST_TARGET} PRIVATE SCANNER_DIR="${PROJECT_SOURCE_DIR}/scanners")
