set(NOLT_SUPPORT_SOURCES
    support/VersionInfo.cpp
)
if(WIN32)
    list(APPEND NOLT_SUPPORT_SOURCES support/platform/LibraryEntry_win32.cpp)
endif()
