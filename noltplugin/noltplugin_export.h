// Export macro of the framework library noltplugin. Its symbols are hidden by default; the
// classes and functions that hosts and plugins use carry NOLTPLUGIN_EXPORT.
#ifndef NOLTPLUGIN_NOLTPLUGIN_EXPORT_H
#define NOLTPLUGIN_NOLTPLUGIN_EXPORT_H

#if defined(_WIN32)
#if defined(NOLTPLUGIN_BUILDING)
#define NOLTPLUGIN_EXPORT __declspec(dllexport)
#else
#define NOLTPLUGIN_EXPORT __declspec(dllimport)
#endif
#else
#define NOLTPLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#endif
