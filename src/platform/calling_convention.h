// Calling conventions and export visibility of the library's entry points.
#pragma once

#if defined(_WIN32)
#define VURN_JNICALL __stdcall
#define VURN_EXPORT
#else
#define VURN_JNICALL
#define VURN_EXPORT __attribute__((visibility("default")))
#endif
