# Sanitizer flags are applied to the whole build (the project's code and the JUCE
# sources compiled with it), so that reports inside JUCE point back to our calls.
if(TONVALE_SANITIZE)
    set(_tonvale_san_flags "-fsanitize=${TONVALE_SANITIZE}" -fno-omit-frame-pointer -g)
    if(TONVALE_SANITIZE MATCHES "undefined")
        list(APPEND _tonvale_san_flags -fno-sanitize-recover=undefined)
    endif()
    add_compile_options(${_tonvale_san_flags})
    add_link_options("-fsanitize=${TONVALE_SANITIZE}")
endif()

# Fuzzers need coverage feedback from everything they reach, the decoders included.
if(TONVALE_BUILD_FUZZERS)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
