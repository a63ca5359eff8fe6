# The framework's two versions, written once. The version resource of the Windows library, the
# marker texts in the library's constant data, the compile-time constants of
# <noltplugin/noltplugin_version.h>, the CMake package version and the pkg-config version are all
# made from these two lists. The product version is the core version that every plugin's product
# version must equal.
set(NOLT_PRODUCT_VERSION 38 4 2 0)
set(NOLT_FILE_VERSION 2023 38 4 2)

# The forms the generated files use: "38, 4, 2, 0" (version texts, resource numbers and C++
# initialisers) and 38.4.2.0 (CMake and pkg-config versions).
foreach(kind PRODUCT FILE)
    list(LENGTH NOLT_${kind}_VERSION _nolt_components)
    if(NOT _nolt_components EQUAL 4)
        message(FATAL_ERROR "NOLT_${kind}_VERSION needs four components")
    endif()
    foreach(_nolt_component IN LISTS NOLT_${kind}_VERSION)
        if(NOT _nolt_component MATCHES "^[0-9]+$" OR _nolt_component GREATER 32767)
            message(FATAL_ERROR "NOLT_${kind}_VERSION: ${_nolt_component} is no component 0..32767")
        endif()
    endforeach()
    list(JOIN NOLT_${kind}_VERSION ", " NOLT_${kind}_VERSION_TEXT)
    list(JOIN NOLT_${kind}_VERSION "." NOLT_${kind}_VERSION_DOTTED)
endforeach()
