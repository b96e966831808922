# The physics tests play the built deliverable.
if(TARGET physics_fixture)
    target_link_libraries(${TEST_TARGET} PRIVATE physics_fixture)
endif()
target_link_libraries(${TEST_TARGET} PRIVATE ${CMAKE_DL_LIBS})
# The dialog test loads the built plug-in on the host.
target_compile_definitions(${TEST_TARGET} PRIVATE KAD_URM_BUILD_DIR="${PROJECT_BINARY_DIR}")
