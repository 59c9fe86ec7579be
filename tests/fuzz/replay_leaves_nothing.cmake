# Replays the fuzz inputs with a temporary folder of its own and checks that
# every input ran and nothing was left in that folder:
#   cmake -DREPLAY=... -DINPUTS=dir;dir -DSCRATCH=... -P replay_leaves_nothing.cmake
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "TMPDIR=${SCRATCH}" "${REPLAY}" ${INPUTS}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the replay failed: ${result}")
endif()
file(GLOB left_behind "${SCRATCH}/*")
file(REMOVE_RECURSE "${SCRATCH}")
if(left_behind)
  message(FATAL_ERROR "the replay left behind: ${left_behind}")
endif()
