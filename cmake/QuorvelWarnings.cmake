# Warnings for the project's own code only, linked as an INTERFACE target so
# that dependencies compile with their own flags.
add_library(quorvel_warnings INTERFACE)
if(MSVC)
  # /utf-8: the sources, the tests' non-ASCII literals among them, are UTF-8.
  target_compile_options(quorvel_warnings INTERFACE /W4 /utf-8)
  if(QUORVEL_WARNINGS_AS_ERRORS)
    target_compile_options(quorvel_warnings INTERFACE /WX)
  endif()
else()
  target_compile_options(quorvel_warnings INTERFACE -Wall -Wextra -Wpedantic)
  if(QUORVEL_WARNINGS_AS_ERRORS)
    target_compile_options(quorvel_warnings INTERFACE -Werror)
  endif()
endif()
