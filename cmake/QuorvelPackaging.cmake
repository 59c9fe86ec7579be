# Installation and packages. `cmake --install` puts the program in bin/, its
# man page, whose version is generated, in share/man/man1, and the reference
# in share/doc/quorvel, on every system, Windows (MSYS2) too. The Windows zip
# (QUORVEL_WINDOWS_ZIP, which the windows preset sets) has a layout of its
# own instead, in which the README's links hold: quorvel.exe (stripped), a
# README for Windows, the reference in doc/, the changes, the example outfits
# in BodySlide's layout with their meshes and data files, a batch file that
# merges them, and the licence texts of quorvel and TinyXML-2, packed by
# CPack.
include(GNUInstallDirs)

option(QUORVEL_WINDOWS_ZIP "Install the flat layout of the Windows zip" OFF)
if(QUORVEL_WINDOWS_ZIP)
  set(QUORVEL_TINYXML2_LICENSE "" CACHE FILEPATH "TinyXML-2's licence text, shipped in the package")
  if(NOT QUORVEL_TINYXML2_LICENSE AND quorvel_tinyxml2_source_dir)
    set(QUORVEL_TINYXML2_LICENSE "${quorvel_tinyxml2_source_dir}/LICENSE.txt")
  endif()
  install(TARGETS quorvel RUNTIME DESTINATION .)
  # The zip's README opens with what a Windows user needs first (the zip's
  # files, how to start the program), then holds the repository's README
  # from its worked example up to its licence, word for word, and then the
  # licence as the zip names its files; the build steps stay out.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS README.md)
  file(READ README.md QUORVEL_README)
  string(FIND "${QUORVEL_README}" "\n## A worked example\n" QUORVEL_README_EXAMPLE_AT)
  string(FIND "${QUORVEL_README}" "\n## Licence\n" QUORVEL_README_LICENCE_AT)
  if(QUORVEL_README_EXAMPLE_AT EQUAL -1 OR QUORVEL_README_LICENCE_AT LESS QUORVEL_README_EXAMPLE_AT)
    message(FATAL_ERROR "README.md has no section \"A worked example\" and, after it, \"Licence\", between which the Windows zip's README takes it")
  endif()
  math(EXPR QUORVEL_README_TAKEN "${QUORVEL_README_LICENCE_AT} - ${QUORVEL_README_EXAMPLE_AT}")
  string(SUBSTRING "${QUORVEL_README}" ${QUORVEL_README_EXAMPLE_AT} ${QUORVEL_README_TAKEN}
    QUORVEL_README_FROM_THE_EXAMPLE)
  configure_file(packaging/windows/README.md.in "${PROJECT_BINARY_DIR}/windows-zip/README.md" @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/windows-zip/README.md" CHANGELOG.md
          packaging/windows/merge-example.bat DESTINATION .)
  install(FILES doc/REFERENCE.md DESTINATION doc)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  install(DIRECTORY examples/BodySlide DESTINATION examples)
  if(QUORVEL_TINYXML2_LICENSE)
    install(FILES "${QUORVEL_TINYXML2_LICENSE}" DESTINATION . RENAME TinyXML-2-LICENSE.txt)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  # The program without its debug sections: 1 MB, not 2.7.
  set(CPACK_STRIP_FILES TRUE)
else()
  install(TARGETS quorvel RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  configure_file(doc/quorvel.1.in "${PROJECT_BINARY_DIR}/quorvel.1" @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/quorvel.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  install(FILES doc/REFERENCE.md DESTINATION "${CMAKE_INSTALL_DOCDIR}")
  set(CPACK_GENERATOR TGZ)
endif()

set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "quorvel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Merges two BodySlide outfits into one slider-set project")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
