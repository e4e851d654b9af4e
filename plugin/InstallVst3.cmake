# Copies the built bundle into the user's ~/.vst3, read when the target runs (not
# when the build was configured), so the bundle lands in the home of whoever installs.
# usage: cmake -DBUNDLE=<path to Tonvale Sampler.vst3> -P InstallVst3.cmake
if(NOT DEFINED ENV{HOME} OR "$ENV{HOME}" STREQUAL "")
    message(FATAL_ERROR "HOME is not set: no ~/.vst3 to install into")
endif()
set(target_dir "$ENV{HOME}/.vst3")
get_filename_component(bundle "${BUNDLE}" REALPATH)
get_filename_component(bundle_name "${bundle}" NAME)
file(MAKE_DIRECTORY "${target_dir}")
file(REMOVE_RECURSE "${target_dir}/${bundle_name}")
file(COPY "${bundle}" DESTINATION "${target_dir}")
message(STATUS "Installed ${bundle_name} into ${target_dir}")
