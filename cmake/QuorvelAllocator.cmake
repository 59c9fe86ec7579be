# The allocator linked into the program, chosen, never found by chance:
#   system    the C library's (the default, and what every build can link)
#   mimalloc  mimalloc (Debian: libmimalloc-dev), or an error where it is missing
#   jemalloc  jemalloc (Debian: libjemalloc-dev), the same
# Most of a merge's time goes into allocating and freeing the strings and
# nodes of the copied elements, where mimalloc (or jemalloc) is much faster
# than the C library's allocator: the release and test presets choose
# mimalloc. The sanitizers and the fuzzer bring their own allocator, so those
# builds take the C library's.
set(QUORVEL_ALLOCATOR "system" CACHE STRING "Allocator: system, mimalloc or jemalloc")
set_property(CACHE QUORVEL_ALLOCATOR PROPERTY STRINGS system mimalloc jemalloc)

add_library(quorvel_allocator INTERFACE)
if(NOT QUORVEL_ALLOCATOR MATCHES "^(system|mimalloc|jemalloc)$")
  message(FATAL_ERROR "QUORVEL_ALLOCATOR is ${QUORVEL_ALLOCATOR}: give system, mimalloc or jemalloc")
endif()
if(NOT QUORVEL_ALLOCATOR STREQUAL "system" AND (QUORVEL_SANITIZE OR QUORVEL_FUZZ))
  message(FATAL_ERROR "QUORVEL_ALLOCATOR=${QUORVEL_ALLOCATOR} with the sanitizers or the fuzzer, "
    "which bring their own allocator: configure with -DQUORVEL_ALLOCATOR=system")
endif()
if(QUORVEL_ALLOCATOR STREQUAL "mimalloc")
  find_package(mimalloc CONFIG QUIET)
  if(NOT TARGET mimalloc)
    message(FATAL_ERROR "QUORVEL_ALLOCATOR=mimalloc, and mimalloc was not found (Debian: "
      "libmimalloc-dev): install it, or configure with -DQUORVEL_ALLOCATOR=system")
  endif()
  target_link_libraries(quorvel_allocator INTERFACE mimalloc)
elseif(QUORVEL_ALLOCATOR STREQUAL "jemalloc")
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(JEMALLOC QUIET IMPORTED_TARGET GLOBAL jemalloc)
  endif()
  if(NOT TARGET PkgConfig::JEMALLOC)
    message(FATAL_ERROR "QUORVEL_ALLOCATOR=jemalloc, and jemalloc was not found (Debian: "
      "libjemalloc-dev): install it, or configure with -DQUORVEL_ALLOCATOR=system")
  endif()
  target_link_libraries(quorvel_allocator INTERFACE PkgConfig::JEMALLOC)
endif()
if(NOT QUORVEL_ALLOCATOR STREQUAL "system")
  if(NOT WIN32 AND NOT APPLE)
    # The allocator stays a dependency although no symbol of it is named: it
    # replaces malloc and free for the whole process.
    target_link_options(quorvel_allocator INTERFACE "LINKER:--no-as-needed")
  endif()
  # The library's operator new would end the process where memory runs out;
  # the program's own throws std::bad_alloc, which the run reports.
  target_sources(quorvel_allocator INTERFACE "${PROJECT_SOURCE_DIR}/src/cli/operator_new.cpp")
endif()
message(STATUS "Allocator: ${QUORVEL_ALLOCATOR}")
