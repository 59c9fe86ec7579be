# clang-tidy over the project's own code (src/ and the tests) as part of the build,
# with the checks of .clang-tidy; with QUORVEL_WARNINGS_AS_ERRORS every
# finding fails the build. Sets QUORVEL_CLANG_TIDY_COMMAND for src/.
option(QUORVEL_CLANG_TIDY "Run clang-tidy on src/ while building" OFF)
set(QUORVEL_CLANG_TIDY_COMMAND "")
if(QUORVEL_CLANG_TIDY)
  find_program(CLANG_TIDY_PROGRAM NAMES clang-tidy clang-tidy-14)
  if(NOT CLANG_TIDY_PROGRAM)
    message(FATAL_ERROR "clang-tidy was not found (Debian: clang-tidy)")
  endif()
  set(QUORVEL_CLANG_TIDY_COMMAND "${CLANG_TIDY_PROGRAM}")
  if(QUORVEL_WARNINGS_AS_ERRORS)
    list(APPEND QUORVEL_CLANG_TIDY_COMMAND "--warnings-as-errors=*")
  endif()
endif()
