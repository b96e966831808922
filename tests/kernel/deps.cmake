#The kernel's tests compile the shared units themselves, as every deliverable does, in the host form.
set(KERNEL_UNIT_SOURCES
    ${PROJECT_SOURCE_DIR}/src/common/RasterRounding.cpp)
file(GLOB KERNEL_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/kernels/gradient_echo/*.cpp)
list(APPEND KERNEL_UNIT_SOURCES ${KERNEL_SOURCES}
     ${PROJECT_SOURCE_DIR}/src/acquisition/Quorra.cpp
     ${PROJECT_SOURCE_DIR}/src/acquisition/RFSpoiling.cpp
     ${PROJECT_SOURCE_DIR}/src/acquisition/ZEBTiming.cpp
     ${PROJECT_SOURCE_DIR}/src/acquisition/ProtocolConversion.cpp
     ${PROJECT_SOURCE_DIR}/src/dialog/QuorraHandlers.cpp)
target_sources(${TEST_TARGET} PRIVATE ${KERNEL_UNIT_SOURCES})
target_compile_definitions(${TEST_TARGET} PRIVATE SEQ_BUILD_HOST=1 SEQ_NAME="kernel_test")
if(TARGET physics_fixture)
    target_link_libraries(${TEST_TARGET} PRIVATE physics_fixture)
endif()
