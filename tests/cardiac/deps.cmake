# The cardiac cine tests: the physics of the played deliverables, their dialog on the loaded plug-in, and the counts of
# the cine timing on their sources.
target_sources(${TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/src/acquisition/CineTiming.cpp
                                      ${PROJECT_SOURCE_DIR}/src/dialog/CardiacTimingLimits.cpp)
if(TARGET physics_fixture)
    target_link_libraries(${TEST_TARGET} PRIVATE physics_fixture)
endif()
target_compile_definitions(${TEST_TARGET} PRIVATE SCANNERS_DIR="${PROJECT_SOURCE_DIR}/scanners"
                                                  CARDIAC_BUILD_DIR="${PROJECT_BINARY_DIR}")
