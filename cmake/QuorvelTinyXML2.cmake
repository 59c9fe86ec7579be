# Provides the target tinyxml2::tinyxml2: from the package's CMake config
# (Debian's libtinyxml2-dev, vcpkg, MSYS2), else from pkg-config.
find_package(tinyxml2 CONFIG QUIET)
if(NOT TARGET tinyxml2::tinyxml2)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(TINYXML2 QUIET IMPORTED_TARGET tinyxml2>=9)
  endif()
  if(TARGET PkgConfig::TINYXML2)
    add_library(tinyxml2::tinyxml2 ALIAS PkgConfig::TINYXML2)
  else()
    message(FATAL_ERROR
      "TinyXML-2 9 or later was not found. Install it (Debian: libtinyxml2-dev) "
      "or point CMAKE_PREFIX_PATH at its installation.")
  endif()
endif()
