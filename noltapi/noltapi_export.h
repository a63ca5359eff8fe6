// Export macro of the core stand-in library noltapi. Its symbols are hidden by default; the
// classes it shares with hosts and the framework carry NOLTAPI_EXPORT.
#ifndef NOLTAPI_NOLTAPI_EXPORT_H
#define NOLTAPI_NOLTAPI_EXPORT_H

#if defined(_WIN32)
#if defined(NOLTAPI_BUILDING)
#define NOLTAPI_EXPORT __declspec(dllexport)
#else
#define NOLTAPI_EXPORT __declspec(dllimport)
#endif
#else
#define NOLTAPI_EXPORT __attribute__((visibility("default")))
#endif

#endif
