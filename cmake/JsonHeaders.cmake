# nlohmann-json is header-only. A cross compiler does not search the build machine's include folder, so the PowerPC
# build sees the package's headers through a folder of its own that holds only them.
find_path(NLOHMANN_JSON_ROOT nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(JSON_INCLUDE_DIR ${PROJECT_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${JSON_INCLUDE_DIR})
if(NOT EXISTS ${JSON_INCLUDE_DIR}/nlohmann)
    file(CREATE_LINK ${NLOHMANN_JSON_ROOT}/nlohmann ${JSON_INCLUDE_DIR}/nlohmann SYMBOLIC)
endif()
add_library(json_headers INTERFACE)
target_include_directories(json_headers SYSTEM INTERFACE ${JSON_INCLUDE_DIR})
