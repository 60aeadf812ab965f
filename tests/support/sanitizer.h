// SPDX-License-Identifier: GPL-3.0-or-later
// Sanitizer builds run the same tests on fewer cases: there every memory access is checked,
// and the literal references and wide beams run many times slower, most of all on a machine
// of two cores running two tests at once.
#pragma once

// GCC names the sanitizers with macros, Clang with __has_feature.
#if defined(__has_feature)
#define PLOVIX_HAS_FEATURE(x) __has_feature(x)
#else
#define PLOVIX_HAS_FEATURE(x) 0
#endif

namespace plovix::testing {

#if defined(__SANITIZE_THREAD__) || PLOVIX_HAS_FEATURE(thread_sanitizer)
inline constexpr bool kThreadSanitized = true;
#else
inline constexpr bool kThreadSanitized = false;
#endif

#if defined(__SANITIZE_ADDRESS__) || PLOVIX_HAS_FEATURE(address_sanitizer)
inline constexpr bool kAddressSanitized = true;
#else
inline constexpr bool kAddressSanitized = false;
#endif

inline constexpr bool kSanitized = kThreadSanitized || kAddressSanitized;

}  // namespace plovix::testing

#undef PLOVIX_HAS_FEATURE
