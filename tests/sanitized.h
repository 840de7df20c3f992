#pragma once

// GOLOMB_TEST_SANITIZED is 1 in a build under AddressSanitizer or
// ThreadSanitizer. Their shadow memory and instrumented frames are theirs:
// a test that measures memory or stack use says so with a skip there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GOLOMB_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define GOLOMB_TEST_SANITIZED 1
#endif
#endif
#ifndef GOLOMB_TEST_SANITIZED
#define GOLOMB_TEST_SANITIZED 0
#endif
