#pragma once

// GCC names an address-sanitized build one way, Clang the other.
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ASAN 1
#endif
#endif

// Instrumented code runs a few times slower: a bound on processor time says
// so by this factor.
#if defined(VELMORA_ASAN)
constexpr double kSanitizedSlower = 3.0;
#else
constexpr double kSanitizedSlower = 1.0;
#endif
