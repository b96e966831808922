# The field-map tests play the built deliverables; the dialog test loads the host plug-in itself.
if(TARGET physics_fixture)
    target_link_libraries(${TEST_TARGET} PRIVATE physics_fixture)
endif()
foreach(deliverable zeb_tolvik zeb_tolvik_controller)
    if(TARGET ${deliverable})
        add_dependencies(${TEST_TARGET} ${deliverable})
    endif()
endforeach()
target_compile_definitions(${TEST_TARGET} PRIVATE PROTOCOL_DIR="${PROJECT_SOURCE_DIR}/protocols"
                                                  SCANNERS_DIR="${PROJECT_SOURCE_DIR}/scanners"
                                                  PLUGIN_DIR="${PROJECT_BINARY_DIR}/sequences")
target_link_libraries(${TEST_TARGET} PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(${TEST_TARGET} PRIVATE BUILD_DIR="${PROJECT_BINARY_DIR}")
