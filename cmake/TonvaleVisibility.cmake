# The project's code is linked straight into the VST3 module, and a module's
# default-visibility symbols are looked up in the host's global scope first: a host,
# or a library it loaded with RTLD_GLOBAL, that defines a function of the same name
# would run in place of ours. Hidden, as JUCE compiles its own plug-in targets, the
# code binds to itself; the module's export list (plugin/ModuleExports.map) names
# what the host may see.
function(tonvale_hide_symbols)
    set_target_properties(${ARGN} PROPERTIES
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN TRUE)
endfunction()
