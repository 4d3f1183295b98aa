/* Export/import macro shared by the two device-library headers. */
#ifndef VISTREK_EXPORT_H
#define VISTREK_EXPORT_H

#if defined(_WIN32)
#if defined(VISTREK_BUILDING_LIBRARY)
/* With VISTREK_BUILDING_LIBRARY defined the functions are exported; without it, the same headers
   import them. */
#define VISTREK_API __declspec(dllexport)
#else
#define VISTREK_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define VISTREK_API __attribute__((visibility("default")))
#else
#define VISTREK_API
#endif

#ifdef __cplusplus
/* C linkage keeps the exported names unmangled, so dlsym finds them by their plain C names. */
#define VISTREK_EXTERN_C_BEGIN extern "C" {
#define VISTREK_EXTERN_C_END }
#else
#define VISTREK_EXTERN_C_BEGIN
#define VISTREK_EXTERN_C_END
#endif

#endif
