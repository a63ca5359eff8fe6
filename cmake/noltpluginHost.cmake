# noltplugin_configure_host(target): makes a program or library a host of the noltplugin
# framework. Installed, it keeps a run path to the directories of the framework library and of the
# core library (outside the system's own library directories), wherever the package lies; in its
# build tree CMake gives it that run path anyway. On Windows the DLLs are found beside the program.
# Shipped with the installed package and used by the example host.
function(noltplugin_configure_host target)
    target_compile_features(${target} PRIVATE cxx_std_17)
    if(NOT WIN32)
        set_target_properties(${target} PROPERTIES INSTALL_RPATH_USE_LINK_PATH ON)
    endif()
endfunction()
