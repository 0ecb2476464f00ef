#pragma once

// Whether this build is instrumented by AddressSanitizer or ThreadSanitizer.
// GCC says so with __SANITIZE_ADDRESS__ / __SANITIZE_THREAD__, clang only
// through __has_feature: code that tells the sanitizer about memory it
// manages itself, or that steps aside for the sanitizer's own needs, must
// ask both, or it silently does nothing in one of the two builds.
#if defined(__SANITIZE_ADDRESS__)
#define BREVANTA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BREVANTA_ASAN 1
#endif
#endif
#ifndef BREVANTA_ASAN
#define BREVANTA_ASAN 0
#endif

#if defined(__SANITIZE_THREAD__)
#define BREVANTA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BREVANTA_TSAN 1
#endif
#endif
#ifndef BREVANTA_TSAN
#define BREVANTA_TSAN 0
#endif
