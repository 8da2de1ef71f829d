#ifndef TESTS_SANITIZERS_H_
#define TESTS_SANITIZERS_H_

// HOLDING_VALUE_ASAN is defined when the build uses AddressSanitizer, which reserves large
// address ranges: tests of address-space limits then say nothing about the program.
#if defined(__SANITIZE_ADDRESS__)
#define HOLDING_VALUE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOLDING_VALUE_ASAN 1
#endif
#endif

#endif  // TESTS_SANITIZERS_H_
