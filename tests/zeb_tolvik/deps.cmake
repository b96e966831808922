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
# The debug host build's reports to the test bench, natively: the same sources compiled as the Windows debug plug-in is,
# loaded from a folder of its own by the test that plays it.
if(ZEB_TOLVIK_DEBUG_HOST_SOURCES)
    add_library(zeb_tolvikd_native MODULE ${ZEB_TOLVIK_DEBUG_HOST_SOURCES})
    target_compile_definitions(zeb_tolvikd_native PRIVATE SEQ_BUILD_HOST=1 SEQ_DEBUG_BUILD=1 SEQ_NAME="zeb_tolvikd")
    target_compile_options(zeb_tolvikd_native PRIVATE -include ${PROJECT_SOURCE_DIR}/src/common/BuildSignature.h)
    target_include_directories(zeb_tolvikd_native PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(zeb_tolvikd_native PRIVATE scanplatform)
    target_link_options(zeb_tolvikd_native PRIVATE -Wl,--no-undefined)
    set_target_properties(zeb_tolvikd_native PROPERTIES PREFIX "" OUTPUT_NAME zeb_tolvikd
                          CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                          LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/debug-host/sequences
                          BUILD_RPATH "\$ORIGIN/../..")
    add_dependencies(${TEST_TARGET} zeb_tolvikd_native)
    target_compile_definitions(${TEST_TARGET} PRIVATE DEBUG_HOST_DIR="${PROJECT_BINARY_DIR}/debug-host")
endif()
