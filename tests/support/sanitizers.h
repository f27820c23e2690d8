#pragma once
// Whether the tests run under AddressSanitizer or ThreadSanitizer, which
// reserve more address space than any memory limit of a test allows.

#if defined(__SANITIZE_ADDRESS__)
#define TFILE_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TFILE_UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef TFILE_UNDER_ADDRESS_SANITIZER
#define TFILE_UNDER_ADDRESS_SANITIZER 0
#endif

#if defined(__SANITIZE_THREAD__)
#define TFILE_UNDER_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TFILE_UNDER_THREAD_SANITIZER 1
#endif
#endif
#ifndef TFILE_UNDER_THREAD_SANITIZER
#define TFILE_UNDER_THREAD_SANITIZER 0
#endif

// A test that limits the address space of a run cannot run under either.
#define TFILE_SANITIZER_RESERVES_ADDRESS_SPACE \
  (TFILE_UNDER_ADDRESS_SANITIZER || TFILE_UNDER_THREAD_SANITIZER)
