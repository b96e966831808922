# The walk's tests drive its library, with the plug-ins and controller programs of this build.
target_link_libraries(${TEST_TARGET} PRIVATE walk_core)
target_compile_definitions(${TEST_TARGET} PRIVATE WALK_BUILD_DIR="${PROJECT_BINARY_DIR}")
