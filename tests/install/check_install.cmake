# Installs the build into a scratch prefix and checks what lands there, the
# same on every system:
#   cmake -DBUILD_DIR=... -DPREFIX=... -DPROGRAM=quorvel[.exe] -P check_install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(installed bin/${PROGRAM} share/man/man1/quorvel.1 share/doc/quorvel/REFERENCE.md)
  if(NOT EXISTS "${PREFIX}/${installed}")
    message(FATAL_ERROR "${installed} was not installed")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
