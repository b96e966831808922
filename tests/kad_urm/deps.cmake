# The physics tests play the built deliverable.
if(TARGET physics_fixture)
    target_link_libraries(${TEST_TARGET} PRIVATE physics_fixture)
endif()
target_link_libraries(${TEST_TARGET} PRIVATE ${CMAKE_DL_LIBS})
