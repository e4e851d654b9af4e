# Tools that shorten the build where they are installed; the build works the same
# without them.

# ccache: objects compiled before in the same build folder with the same flags (the
# folder wiped and configured again, juceaide included; a branch switched back) come
# from the cache. Separate build folders share nothing: their paths or flags differ.
option(TONVALE_USE_CCACHE "Compile through ccache when it is installed" ON)
if(TONVALE_USE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    find_program(TONVALE_CCACHE ccache)
    if(TONVALE_CCACHE)
        set(CMAKE_C_COMPILER_LAUNCHER "${TONVALE_CCACHE}")
        set(CMAKE_CXX_COMPILER_LAUNCHER "${TONVALE_CCACHE}")
    endif()
endif()

# lld links the plug-in and the test executables in a fraction of GNU ld's time.
option(TONVALE_USE_LLD "Link with lld when it is installed and the compiler accepts it" ON)
if(TONVALE_USE_LLD)
    find_program(TONVALE_LD_LLD ld.lld)
    if(TONVALE_LD_LLD)
        include(CheckLinkerFlag)
        check_linker_flag(CXX -fuse-ld=lld TONVALE_HAS_LLD)
        if(TONVALE_HAS_LLD)
            add_link_options(-fuse-ld=lld)
        endif()
    endif()
endif()
