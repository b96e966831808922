# The rules of the zeb family are tested on their own sources; the physics tests play the built deliverables.
set(ZEB_DIR ${PROJECT_SOURCE_DIR}/src/sequences/zeb)
target_sources(${TEST_TARGET} PRIVATE
    ${PROJECT_SOURCE_DIR}/src/acquisition/KSpaceCounts.cpp
    ${PROJECT_SOURCE_DIR}/src/acquisition/LimitValues.cpp
    ${ZEB_DIR}/PreparationRules.cpp
    ${PROJECT_SOURCE_DIR}/src/acquisition/QuickSaturation.cpp
    ${PROJECT_SOURCE_DIR}/src/acquisition/SpoilerSweep.cpp
    ${PROJECT_SOURCE_DIR}/src/dialog/GradientEchoDialogRules.cpp)
target_compile_definitions(${TEST_TARGET} PRIVATE SEQ_BUILD_HOST=1 SEQ_NAME="zeb_test")
if(TARGET physics_fixture)
    target_link_libraries(${TEST_TARGET} PRIVATE physics_fixture)
endif()
foreach(sequence zeb zeb_vask zeb_parvo)
    foreach(deliverable ${sequence} ${sequence}_controller)
        if(TARGET ${deliverable})
            add_dependencies(${TEST_TARGET} ${deliverable})
        endif()
    endforeach()
endforeach()
target_compile_definitions(${TEST_TARGET} PRIVATE ZEB_BUILD_DIR="${PROJECT_BINARY_DIR}")
target_link_libraries(${TEST_TARGET} PRIVATE ${CMAKE_DL_LIBS})
