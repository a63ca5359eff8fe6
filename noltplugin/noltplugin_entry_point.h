// Export macro for the functions a plugin library exports: its two entry points, its load and
// unload functions and its service factories. Plugin authors put it in front of each such
// declaration:
//
//     NOLTPLUGIN_ENTRY_POINT void meinplugin_on_load();
//
// It gives the function C linkage (an unmangled name that the framework looks up), exports it
// from the library (default visibility with hidden symbols on Linux, dllexport on Windows) and,
// on 32-bit Windows, the cdecl calling convention, in which the caller removes the arguments.
#ifndef NOLTPLUGIN_NOLTPLUGIN_ENTRY_POINT_H
#define NOLTPLUGIN_NOLTPLUGIN_ENTRY_POINT_H

#if defined(_WIN32) && defined(__GNUC__)
#define NOLTPLUGIN_ENTRY_POINT extern "C" __attribute__((dllexport, cdecl))
#elif defined(_WIN32)
#define NOLTPLUGIN_ENTRY_POINT extern "C" __declspec(dllexport)
#else
#define NOLTPLUGIN_ENTRY_POINT extern "C" __attribute__((visibility("default")))
#endif

#endif
