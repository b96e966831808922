# The flow cine tests: the physics of the played deliverable, its dialog on the loaded plug-in, and the flow
# arithmetic and the flow solvers' own rule on their sources.
target_sources(${TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/src/sequences/kad_bel_lumo/FlowArithmetic.cpp
                                      ${PROJECT_SOURCE_DIR}/src/acquisition/CineTiming.cpp
                                      ${PROJECT_SOURCE_DIR}/src/dialog/FlowSolvers.cpp)
if(TARGET physics_fixture)
    target_link_libraries(${TEST_TARGET} PRIVATE physics_fixture)
endif()
foreach(deliverable kad_bel_lumo kad_bel_lumo_controller)
    if(TARGET ${deliverable})
        add_dependencies(${TEST_TARGET} ${deliverable})
    endif()
endforeach()
target_compile_definitions(${TEST_TARGET} PRIVATE PROTOCOL_DIR="${PROJECT_SOURCE_DIR}/protocols"
                                                  SCANNERS_DIR="${PROJECT_SOURCE_DIR}/scanners"
                                                  FLOW_BUILD_DIR="${PROJECT_BINARY_DIR}")
