# Provides the target tinyxml2::tinyxml2: compiled from the sources in
# QUORVEL_TINYXML2_SOURCE_DIR when that is set, or from the pinned sources
# that the configure fetches into the build folder's _deps/ when
# QUORVEL_TINYXML2_FETCH is on (the Windows cross builds, the fuzz build);
# else from the package's CMake config (Debian's libtinyxml2-dev, vcpkg,
# MSYS2), else from pkg-config. Where sources are compiled in,
# quorvel_tinyxml2_source_dir names their folder.
#
# Sources compiled in are pinned, as what a build downloads should be: they
# must be those of the version below, by their SHA-256, checked before
# anything is built (scripts/fetch-tinyxml2-source.sh fetches them). To
# compile other sources on purpose, configure with
# -DQUORVEL_TINYXML2_PINNED_ONLY=OFF.
set(QUORVEL_TINYXML2_SOURCE_DIR "" CACHE PATH
  "Folder with tinyxml2.cpp and tinyxml2.h to compile in, instead of an installed TinyXML-2")
option(QUORVEL_TINYXML2_FETCH
  "Fetch the pinned TinyXML-2 source (Debian's source package) into the build folder and compile it in" OFF)
option(QUORVEL_TINYXML2_PINNED_ONLY "Compile in only the pinned TinyXML-2 sources" ON)
set(tinyxml2_pinned_version "9.0.0 (Debian's 9.0.0+dfsg-3.1)")
set(tinyxml2_pinned_sources
  "tinyxml2.cpp=a275884f4a27ac3d4e19f24b709382212cba01b8a1e4126b40a26dae844469ed"
  "tinyxml2.h=510d3ceedc832b261e06be0b2a84c8f3f41a4c73289c854252b26b901d093753")

set(quorvel_tinyxml2_source_dir "${QUORVEL_TINYXML2_SOURCE_DIR}")
if(NOT quorvel_tinyxml2_source_dir AND QUORVEL_TINYXML2_FETCH)
  set(quorvel_tinyxml2_source_dir "${PROJECT_BINARY_DIR}/_deps/tinyxml2")
  if(NOT EXISTS "${quorvel_tinyxml2_source_dir}/tinyxml2.cpp")
    # apt-get fetches the source package; dpkg-source unpacks it.
    find_program(QUORVEL_APT_GET apt-get NO_CMAKE_FIND_ROOT_PATH)
    find_program(QUORVEL_DPKG_SOURCE dpkg-source NO_CMAKE_FIND_ROOT_PATH)
    mark_as_advanced(QUORVEL_APT_GET QUORVEL_DPKG_SOURCE)
    if(NOT QUORVEL_APT_GET)
      message(FATAL_ERROR "QUORVEL_TINYXML2_FETCH fetches TinyXML-2 ${tinyxml2_pinned_version} "
        "with Debian's apt-get, which this system lacks. Configure with "
        "-DQUORVEL_TINYXML2_SOURCE_DIR=FOLDER, FOLDER holding that version's tinyxml2.cpp and "
        "tinyxml2.h, instead.")
    endif()
    if(NOT QUORVEL_DPKG_SOURCE)
      message(FATAL_ERROR "Fetching TinyXML-2 ${tinyxml2_pinned_version} needs dpkg-source, "
        "which is missing. Install it with scripts/install-packages.sh dpkg-dev, then "
        "configure again.")
    endif()
    message(STATUS "TinyXML-2: fetching ${tinyxml2_pinned_version} into ${PROJECT_BINARY_DIR}/_deps")
    execute_process(
      COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/fetch-tinyxml2-source.sh" "${PROJECT_BINARY_DIR}/_deps"
      RESULT_VARIABLE fetch_result)
    if(NOT fetch_result EQUAL 0)
      message(FATAL_ERROR "TinyXML-2 ${tinyxml2_pinned_version} could not be fetched (above "
        "why). Once scripts/fetch-tinyxml2-source.sh ${PROJECT_BINARY_DIR}/_deps succeeds, "
        "configure again.")
    endif()
  endif()
endif()

if(quorvel_tinyxml2_source_dir)
  if(NOT EXISTS "${quorvel_tinyxml2_source_dir}/tinyxml2.cpp")
    message(FATAL_ERROR "No tinyxml2.cpp in ${quorvel_tinyxml2_source_dir}")
  endif()
  if(QUORVEL_TINYXML2_PINNED_ONLY)
    foreach(pin IN LISTS tinyxml2_pinned_sources)
      string(REPLACE "=" ";" pin "${pin}")
      list(GET pin 0 source)
      list(GET pin 1 expected)
      file(SHA256 "${quorvel_tinyxml2_source_dir}/${source}" actual)
      if(NOT actual STREQUAL expected)
        message(FATAL_ERROR "${quorvel_tinyxml2_source_dir}/${source} is not the source of "
          "TinyXML-2 ${tinyxml2_pinned_version} that quorvel is pinned to: its SHA-256 is "
          "${actual}, not ${expected}. Fetch it again (scripts/fetch-tinyxml2-source.sh), or "
          "configure with -DQUORVEL_TINYXML2_PINNED_ONLY=OFF to compile other sources.")
      endif()
    endforeach()
    message(STATUS "TinyXML-2: ${tinyxml2_pinned_version}, compiled in, SHA-256 checked")
  endif()
  add_library(quorvel_tinyxml2 STATIC "${quorvel_tinyxml2_source_dir}/tinyxml2.cpp")
  target_include_directories(quorvel_tinyxml2 SYSTEM PUBLIC "${quorvel_tinyxml2_source_dir}")
  target_compile_features(quorvel_tinyxml2 PUBLIC cxx_std_17)
  # Compiled in, the library is instrumented like the tool: the fuzzer then
  # steers by its parser's coverage too.
  target_link_libraries(quorvel_tinyxml2 PRIVATE quorvel_sanitizers)
  add_library(tinyxml2::tinyxml2 ALIAS quorvel_tinyxml2)
  return()
endif()

find_package(tinyxml2 9 CONFIG QUIET)
if(NOT TARGET tinyxml2::tinyxml2)
  # A later major version, which a config file of version 9 does not accept
  # as 9 (its compatibility is the same major version).
  find_package(tinyxml2 CONFIG QUIET)
  if(TARGET tinyxml2::tinyxml2 AND tinyxml2_VERSION VERSION_LESS 9)
    message(FATAL_ERROR "TinyXML-2 ${tinyxml2_VERSION} is too old: quorvel needs 9 or later.")
  endif()
endif()
if(NOT TARGET tinyxml2::tinyxml2)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(TINYXML2 QUIET IMPORTED_TARGET GLOBAL tinyxml2>=9)
  endif()
  if(TARGET PkgConfig::TINYXML2)
    add_library(tinyxml2::tinyxml2 ALIAS PkgConfig::TINYXML2)
  else()
    message(FATAL_ERROR
      "TinyXML-2 9 or later was not found. Install it (Debian: libtinyxml2-dev) "
      "or point CMAKE_PREFIX_PATH at its installation.")
  endif()
endif()
