# Replays each fuzz target's inputs with a temporary folder of its own and
# checks that every input ran and nothing was left in that folder; an input
# that is not there (the real files beside the repository, in a clone of its
# own) is passed over:
#   cmake -DREPLAY=... -DINPUTS=path;path [-DMESH_REPLAY=... -DMESH_INPUTS=path;path]
#         -DSCRATCH=... -P replay_leaves_nothing.cmake
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
foreach(target IN ITEMS "" MESH_)
  if(NOT ${target}REPLAY)
    continue()
  endif()
  set(present "")
  foreach(input IN LISTS ${target}INPUTS)
    if(EXISTS "${input}")
      list(APPEND present "${input}")
    endif()
  endforeach()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "TMPDIR=${SCRATCH}" "${${target}REPLAY}" ${present}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the replay of ${${target}REPLAY} failed: ${result}")
  endif()
endforeach()
file(GLOB left_behind "${SCRATCH}/*")
file(REMOVE_RECURSE "${SCRATCH}")
if(left_behind)
  message(FATAL_ERROR "the replay left behind: ${left_behind}")
endif()
