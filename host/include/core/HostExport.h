/// \file
/// Export macro of the stand-in host libraries.
///
/// The host libraries are built with hidden symbol visibility; every class or
/// function a caller links against carries ZELTRA_HOST_API. While the host
/// library itself is compiled, ZELTRA_HOST_BUILDING is defined and the macro
/// exports; for everybody else it imports.
#ifndef ZELTRA_CORE_HOSTEXPORT_H
#define ZELTRA_CORE_HOSTEXPORT_H

#if defined(_WIN32)
#if defined(ZELTRA_HOST_BUILDING)
#define ZELTRA_HOST_API __declspec(dllexport)
#else
#define ZELTRA_HOST_API __declspec(dllimport)
#endif
#else
#define ZELTRA_HOST_API __attribute__((visibility("default")))
#endif

#endif  // ZELTRA_CORE_HOSTEXPORT_H
