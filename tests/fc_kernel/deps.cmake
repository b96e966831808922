# The flow-compensated kernels' tests compile the kernels themselves (the field map's derived one too), in the host
# form, as every deliverable does.
file(GLOB FC_KERNEL_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/kernels/flow_compensated/*.cpp
     ${PROJECT_SOURCE_DIR}/src/kernels/field_mapping/*.cpp)
target_sources(${TEST_TARGET} PRIVATE ${FC_KERNEL_SOURCES} ${PROJECT_SOURCE_DIR}/src/common/RasterRounding.cpp)
target_compile_definitions(${TEST_TARGET} PRIVATE SEQ_BUILD_HOST=1 SEQ_NAME="fc_kernel_test")
if(TARGET physics_fixture)
    target_link_libraries(${TEST_TARGET} PRIVATE physics_fixture)
endif()
