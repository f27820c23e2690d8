#pragma once
// Whether the tests run under AddressSanitizer, which reserves more address
// space than any memory limit of a test allows.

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
