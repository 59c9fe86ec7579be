# Configures the project with TinyXML-2 sources to compile in that are not
# the pinned ones, and checks that the configure stops, saying so, before
# anything is built:
#   cmake -DSOURCE_DIR=... -DSCRATCH=... -P check_tinyxml2_pin.cmake
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/tinyxml2")
file(WRITE "${SCRATCH}/tinyxml2/tinyxml2.cpp" "// not the pinned source\n")
file(WRITE "${SCRATCH}/tinyxml2/tinyxml2.h" "// not the pinned source\n")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${SCRATCH}/build" -DBUILD_TESTING=OFF
          -DQUORVEL_TINYXML2_SOURCE_DIR=${SCRATCH}/tinyxml2
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(result EQUAL 0)
  message(FATAL_ERROR "The configure accepted TinyXML-2 sources that are not the pinned ones")
endif()
string(REGEX REPLACE "[ \t\r\n]+" " " errors "${errors}")
if(NOT errors MATCHES "tinyxml2.cpp is not the source of TinyXML-2 9.0.0")
  message(FATAL_ERROR "The configure failed otherwise than on the pin: ${errors}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
