# The physics tests play the built deliverable; the forbidden-TR table and the rules are tested on their own sources.
target_sources(${TEST_TARGET} PRIVATE
    ${PROJECT_SOURCE_DIR}/src/kernels/susceptibility/ZEBForbidden.cpp
    ${PROJECT_SOURCE_DIR}/src/sequences/ustrel/PreparationRules.cpp
    ${PROJECT_SOURCE_DIR}/src/common/RasterRounding.cpp)
target_compile_definitions(${TEST_TARGET} PRIVATE SEQ_BUILD_HOST=1 SEQ_NAME="ustrel_test")
if(TARGET physics_fixture)
    target_link_libraries(${TEST_TARGET} PRIVATE physics_fixture)
endif()
# zeb for the dimension solver that both share.
foreach(deliverable ustrel ustrel_controller zeb)
    if(TARGET ${deliverable})
        add_dependencies(${TEST_TARGET} ${deliverable})
    endif()
endforeach()
target_sources(${TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/src/dialog/DecimalForm.cpp)
target_compile_definitions(${TEST_TARGET} PRIVATE USTREL_BUILD_DIR="${PROJECT_BINARY_DIR}")
