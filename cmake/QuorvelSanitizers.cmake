# AddressSanitizer and UndefinedBehaviorSanitizer for the project's own code
# and everything linked with it; any report ends the process with an error.
# Fuzzing adds the coverage feedback that libFuzzer steers by.
add_library(quorvel_sanitizers INTERFACE)
if(QUORVEL_SANITIZE OR QUORVEL_FUZZ)
  set(sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  if(QUORVEL_FUZZ)
    list(APPEND sanitizer_flags -fsanitize=fuzzer-no-link)
  endif()
  target_compile_options(quorvel_sanitizers INTERFACE ${sanitizer_flags})
  target_link_options(quorvel_sanitizers INTERFACE ${sanitizer_flags})
endif()
