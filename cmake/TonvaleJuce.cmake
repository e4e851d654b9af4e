# JUCE 8 from Debian 13's source package (fetched by scripts/setup.sh), plus the
# pieces Debian's tree leaves out of its own CMake.

set(TONVALE_JUCE_DIR "${TONVALE_DEPS_DIR}/juce")
if(NOT EXISTS "${TONVALE_JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "JUCE not found in ${TONVALE_JUCE_DIR}: run scripts/setup.sh first")
endif()

add_subdirectory("${TONVALE_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)

# Debian builds JUCE against the system codecs but links only z, png and jpeg.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SYS_AUDIO_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
pkg_check_modules(SYS_OPUSFILE REQUIRED IMPORTED_TARGET opusfile)
pkg_check_modules(SYS_MPG123 REQUIRED IMPORTED_TARGET libmpg123)
# Highway: vector kernels compiled for several instruction sets, chosen at run time.
pkg_check_modules(SYS_HWY REQUIRED IMPORTED_TARGET libhwy)

set(TONVALE_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors
    juce_audio_utils juce_dsp)

# Settings every translation unit that includes a JUCE header must agree on.
set(TONVALE_JUCE_CONFIG
    JUCE_WEB_BROWSER=1
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# JUCE's headers and settings without its sources: our own libraries compile
# against this, and each final binary compiles the JUCE modules exactly once.
add_library(tonvale_juce_headers INTERFACE)
add_library(tonvale::juce_headers ALIAS tonvale_juce_headers)
target_include_directories(tonvale_juce_headers INTERFACE "${TONVALE_JUCE_DIR}/modules")
set(_tonvale_module_defs)
foreach(m IN LISTS TONVALE_JUCE_MODULES)
    list(APPEND _tonvale_module_defs JUCE_MODULE_AVAILABLE_${m}=1)
endforeach()
target_compile_definitions(tonvale_juce_headers INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>
    ${_tonvale_module_defs}
    ${TONVALE_JUCE_CONFIG})
target_link_libraries(tonvale_juce_headers INTERFACE juce::juce_recommended_config_flags)

# Warnings for the project's own code, errors where TONVALE_WERROR is on. Only our
# own targets and sources take them: the JUCE modules compile in targets of their own
# (tonvale_test_juce, the plug-in's wrapper targets) without them.
add_library(tonvale_warnings INTERFACE)
add_library(tonvale::warnings ALIAS tonvale_warnings)
target_compile_options(tonvale_warnings INTERFACE -Wall -Wextra -Wshadow -Wno-unused-parameter
    $<$<BOOL:${TONVALE_WERROR}>:-Werror>)

# A static library of the JUCE modules for the test, benchmark and fuzz executables
# (the plug-in compiles its own copy with its wrapper settings).
function(tonvale_add_juce_runtime target)
    add_library(${target} STATIC)
    string(REGEX REPLACE "^tonvale_" "tonvale::" _alias "${target}")
    add_library(${_alias} ALIAS ${target})
    set(_mods)
    foreach(m IN LISTS TONVALE_JUCE_MODULES)
        list(APPEND _mods juce::${m})
    endforeach()
    target_link_libraries(${target}
        PRIVATE ${_mods}
            juce::pkgconfig_JUCE_CURL_LINUX_DEPS
            juce::pkgconfig_JUCE_BROWSER_LINUX_DEPS
            juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        PUBLIC tonvale::juce_headers PkgConfig::SYS_AUDIO_CODECS)
    target_compile_definitions(${target} PRIVATE JUCE_STANDALONE_APPLICATION=0 PUBLIC ${ARGN})
endfunction()
