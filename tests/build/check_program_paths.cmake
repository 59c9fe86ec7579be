# Checks that every path of the unpacked program that the documents give,
# C:\Tools\...\quorvel.exe, is the one that the Windows zip makes there:
# C:\Tools\quorvel-VERSION-win64\quorvel.exe, VERSION being the version
# declared (@PROJECT_VERSION@ in a template), and that README.md gives it:
#   cmake -DSOURCE_DIR=... -DVERSION=... -P check_program_paths.cmake
set(faults "")
foreach(document README.md doc/REFERENCE.md packaging/windows/README.md.in)
  file(READ "${SOURCE_DIR}/${document}" text)
  string(REPLACE "\\" "/" text "${text}")
  string(REGEX MATCHALL "C:/Tools/[^\"'` \n]*quorvel\\.exe" paths "${text}")
  foreach(path IN LISTS paths)
    if(NOT path STREQUAL "C:/Tools/quorvel-${VERSION}-win64/quorvel.exe"
       AND NOT path STREQUAL "C:/Tools/quorvel-@PROJECT_VERSION@-win64/quorvel.exe")
      string(REPLACE "/" "\\" path "${path}")
      list(APPEND faults "${document} gives ${path}, which the zip of ${VERSION} does not make")
    endif()
  endforeach()
  if(document STREQUAL "README.md" AND NOT paths)
    list(APPEND faults "README.md gives no path of the unpacked program")
  endif()
endforeach()
if(faults)
  list(REMOVE_DUPLICATES faults)
  list(JOIN faults "\n" faults)
  message(FATAL_ERROR "${faults}")
endif()
