# The allocator linked into the program. Most of a merge's time goes into
# allocating and freeing the strings and nodes of the copied elements, where
# mimalloc (or jemalloc) is much faster than the C library's allocator:
#   auto      mimalloc if found, else jemalloc if found, else the C library's
#   mimalloc, jemalloc   that one, or an error
#   system    the C library's
# The sanitizers bring their own allocator, and Windows builds use the C
# library's.
set(QUORVEL_ALLOCATOR "auto" CACHE STRING "Allocator: auto, mimalloc, jemalloc or system")
set_property(CACHE QUORVEL_ALLOCATOR PROPERTY STRINGS auto mimalloc jemalloc system)

add_library(quorvel_allocator INTERFACE)
if(NOT WIN32 AND NOT APPLE)
  # The allocator stays a dependency although no symbol of it is named: it
  # replaces malloc and free for the whole process.
  target_link_options(quorvel_allocator INTERFACE "LINKER:--no-as-needed")
endif()
set(allocator "${QUORVEL_ALLOCATOR}")
if(allocator STREQUAL "auto" AND (QUORVEL_SANITIZE OR QUORVEL_FUZZ OR WIN32))
  set(allocator system)
endif()
if(allocator MATCHES "^(auto|mimalloc)$")
  find_package(mimalloc CONFIG QUIET)
  if(TARGET mimalloc)
    target_link_libraries(quorvel_allocator INTERFACE mimalloc)
    set(allocator mimalloc)
  elseif(allocator STREQUAL "mimalloc")
    message(FATAL_ERROR "mimalloc was not found (Debian: libmimalloc-dev)")
  endif()
endif()
if(allocator MATCHES "^(auto|jemalloc)$")
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(JEMALLOC QUIET IMPORTED_TARGET jemalloc)
  endif()
  if(TARGET PkgConfig::JEMALLOC)
    target_link_libraries(quorvel_allocator INTERFACE PkgConfig::JEMALLOC)
    set(allocator jemalloc)
  elseif(allocator STREQUAL "jemalloc")
    message(FATAL_ERROR "jemalloc was not found (Debian: libjemalloc-dev)")
  endif()
endif()
if(allocator STREQUAL "auto")
  set(allocator system)
endif()
# The library's operator new would end the process where memory runs out;
# the program's own throws std::bad_alloc, which the run reports.
if(NOT allocator STREQUAL "system")
  target_sources(quorvel_allocator INTERFACE "${PROJECT_SOURCE_DIR}/src/cli/operator_new.cpp")
endif()
message(STATUS "Allocator: ${allocator}")
