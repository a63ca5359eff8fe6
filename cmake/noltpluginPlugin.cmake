# noltplugin_configure_plugin(target): makes a library target a plugin library of the noltplugin
# framework. The file is named after the target with the platform's library suffix and no "lib"
# prefix (noltcheck.so, noltcheck.dll), since discovery selects plugins by these names; symbols are
# hidden unless the plugin exports them; and on Linux the library is built so that it really leaves
# the process when the framework unloads it (GCC's GNU-unique symbols would keep it mapped).
# Shipped with the installed package and used by the bundled sample plugins.
function(noltplugin_configure_plugin target)
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_compile_features(${target} PRIVATE cxx_std_17)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT WIN32)
        target_compile_options(${target} PRIVATE -fno-gnu-unique)
    endif()
endfunction()
