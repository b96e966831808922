# The gating settings and the rules are tested on their own sources; the physics tests play the built deliverable.
set(KALO_DIR ${PROJECT_SOURCE_DIR}/src/sequences/zeb_kalo)
target_sources(${TEST_TARGET} PRIVATE ${KALO_DIR}/GatingCard.cpp ${KALO_DIR}/PreparationRules.cpp
                                      ${KALO_DIR}/RetroUI.cpp ${KALO_DIR}/RetroDialog.cpp
                                      ${KALO_DIR}/RetroDialogTexts.cpp ${KALO_DIR}/StdRoutines.cpp
                                      ${KALO_DIR}/SteadyStateTriggerRetro.cpp ${KALO_DIR}/SeqLoopRetro.cpp)
target_compile_definitions(${TEST_TARGET} PRIVATE SEQ_BUILD_HOST=1 SEQ_NAME="zeb_kalo_test"
                                                  TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/zeb_kalo"
                                                  KALO_BUILD_DIR="${PROJECT_BINARY_DIR}"
                                                  PROTOCOL_DIR="${PROJECT_SOURCE_DIR}/protocols")
if(TARGET physics_fixture)
    target_link_libraries(${TEST_TARGET} PRIVATE physics_fixture)
endif()
target_link_libraries(${TEST_TARGET} PRIVATE ${CMAKE_DL_LIBS})
