/// \file
/// Export macro of the policy library.
///
/// The library is built with hidden symbol visibility; what a host links
/// against carries ZELTRA_POLICY_API. ZELTRA_POLICY_BUILDING is defined only
/// while the library itself is compiled, so the macro exports there and
/// imports everywhere else.
#ifndef ZELTRA_PROC_EXPORT_H
#define ZELTRA_PROC_EXPORT_H

#if defined(_WIN32)
#if defined(ZELTRA_POLICY_BUILDING)
#define ZELTRA_POLICY_API __declspec(dllexport)
#else
#define ZELTRA_POLICY_API __declspec(dllimport)
#endif
#else
#define ZELTRA_POLICY_API __attribute__((visibility("default")))
#endif

#endif  // ZELTRA_PROC_EXPORT_H
