// Public interface of the source-control plug-in library ZendraVAVUVI.
//
// The library exports exactly one function. Hosts link to it at load time;
// nothing else in the library is visible from outside.
#pragma once

// On Windows the function is exported from ZendraVAVUVI.dll by its name, and a host imports it
// through the library's import library.
#if defined(_WIN32) && defined(ZENDRA_VAVUVI_BUILDING)
#define ZENDRA_VAVUVI_API __declspec(dllexport)
#elif defined(_WIN32)
#define ZENDRA_VAVUVI_API __declspec(dllimport)
#elif defined(ZENDRA_VAVUVI_BUILDING)
#define ZENDRA_VAVUVI_API __attribute__((visibility("default")))
#else
#define ZENDRA_VAVUVI_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Shows the plug-in's configuration interface and returns once it has been
// closed: 1 when the user confirmed new settings, 0 when the user cancelled
// or the interface could not be shown. Call it on the process's main thread.
ZENDRA_VAVUVI_API int ZendraSccProperties(void);

#ifdef __cplusplus
}
#endif
