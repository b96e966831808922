# add_sequence(NAME SOURCES file... [HOST_SOURCES file...] [DEBUG_HOST])
#
# Gives one sequence all of its deliverables. SOURCES are compiled into both builds, HOST_SOURCES only into the host build
# (user-interface handlers, protocol conversion, registry). Each deliverable holds its own copy of the shared units.
#
#   native build:   sequences/NAME.so      host plug-in, only the entry points and exported classes visible
#                   controller/NAME.o      controller build, one relocatable object
#                   controller/NAME        that object linked with the static platform and the controller runner
#   Windows build:  NAME.dll (and NAMEd.dll with DEBUG_HOST), the 32-bit host plug-in
#   PowerPC build:  controller/NAME.o and controller/NAME, run under qemu-ppc
set(SEQUENCE_NAMES "" CACHE INTERNAL "")

function(_sequence_objects NAME KIND HOST)
    add_library(${NAME}_${KIND}_objects OBJECT ${ARGN})
    set_target_properties(${NAME}_${KIND}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON
                          CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_compile_definitions(${NAME}_${KIND}_objects PRIVATE SEQ_BUILD_HOST=${HOST} SEQ_NAME="${NAME}")
    target_include_directories(${NAME}_${KIND}_objects PRIVATE ${PROJECT_SOURCE_DIR})
    # Every translation unit carries the build signature of its deliverable.
    target_compile_options(${NAME}_${KIND}_objects PRIVATE -include ${PROJECT_SOURCE_DIR}/src/common/BuildSignature.h)
endfunction()

# The controller object: all of the sequence's controller code as one relocatable file.
function(_controller_object NAME)
    set(object ${PROJECT_BINARY_DIR}/controller/${NAME}.o)
    add_custom_command(OUTPUT ${object}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/controller
        COMMAND ${CMAKE_LINKER} -r -o ${object} $<TARGET_OBJECTS:${NAME}_controller_objects>
        DEPENDS ${NAME}_controller_objects $<TARGET_OBJECTS:${NAME}_controller_objects>
        COMMENT "Linking controller object ${NAME}.o"
        COMMAND_EXPAND_LISTS VERBATIM)
    add_custom_target(${NAME}_controller_object ALL DEPENDS ${object})
    if(TARGET scansim_runner)
        add_executable(${NAME}_controller ${object})
        set_source_files_properties(${object} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
        # The runner brings the static platform after scansim_io, which needs it too: naming the platform here
        # as well would put it before scansim_io on the link line.
        target_link_libraries(${NAME}_controller PRIVATE scansim_runner)
        set_target_properties(${NAME}_controller PROPERTIES OUTPUT_NAME ${NAME} LINKER_LANGUAGE CXX
                              RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/controller)
        add_dependencies(${NAME}_controller ${NAME}_controller_object)
    endif()
endfunction()

function(_windows_plugin NAME OUTPUT)
    add_library(${OUTPUT} SHARED $<TARGET_OBJECTS:${NAME}_host_objects>)
    target_link_libraries(${OUTPUT} PRIVATE platform_static)
    target_link_options(${OUTPUT} PRIVATE -static-libgcc -static-libstdc++)
    set_target_properties(${OUTPUT} PROPERTIES PREFIX "" OUTPUT_NAME ${OUTPUT}
                          RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/host)
endfunction()

function(add_sequence NAME)
    cmake_parse_arguments(SEQ "DEBUG_HOST" "" "SOURCES;HOST_SOURCES" ${ARGN})
    set(SEQUENCE_NAMES ${SEQUENCE_NAMES} ${NAME} CACHE INTERNAL "")

    if(NOT SEQ_TARGET STREQUAL "powerpc")
        _sequence_objects(${NAME} host 1 ${SEQ_SOURCES} ${SEQ_HOST_SOURCES})
    endif()
    if(NOT SEQ_TARGET STREQUAL "windows")
        _sequence_objects(${NAME} controller 0 ${SEQ_SOURCES})
        _controller_object(${NAME})
    endif()

    if(SEQ_TARGET STREQUAL "native")
        add_library(${NAME} MODULE $<TARGET_OBJECTS:${NAME}_host_objects>)
        target_link_libraries(${NAME} PRIVATE scanplatform)
        target_link_options(${NAME} PRIVATE -Wl,--no-undefined)
        set_target_properties(${NAME} PROPERTIES PREFIX "" OUTPUT_NAME ${NAME}
                              LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/sequences
                              BUILD_RPATH "\$ORIGIN/..")
    elseif(SEQ_TARGET STREQUAL "windows")
        _windows_plugin(${NAME} ${NAME})
        if(SEQ_DEBUG_HOST)
            _sequence_objects(${NAME}d host 1 ${SEQ_SOURCES} ${SEQ_HOST_SOURCES})
            target_compile_definitions(${NAME}d_host_objects PRIVATE SEQ_DEBUG_BUILD=1)
            target_compile_options(${NAME}d_host_objects PRIVATE -O0 -g)
            _windows_plugin(${NAME}d ${NAME}d)
        endif()
    endif()
endfunction()
