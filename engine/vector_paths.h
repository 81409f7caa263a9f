// Run-time choice of the vector extensions for the box loops. A routine marked
// ZAN_VECTOR_PATHS is compiled once for AVX2 and once for the base x86-64 set; the
// loader picks the build the processor can run, so one binary runs on any x86-64.
// AVX2 without FMA: a fused multiply-add would round differently from the base build.
#pragma once

// The loader calls the chooser while it relocates the program, before a thread
// sanitizer's runtime is up, and the chooser's instrumented code then crashes the start;
// such builds keep the base routine only.
#if defined(__SANITIZE_THREAD__)
#define ZAN_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZAN_THREAD_SANITIZER 1
#endif
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(ZAN_THREAD_SANITIZER)
#define ZAN_VECTOR_PATHS __attribute__((target_clones("avx2", "default")))
#else
#define ZAN_VECTOR_PATHS
#endif

// The body of a box loop, inlined into each build of the routine that uses it.
#define ZAN_INLINE_BODY [[gnu::always_inline]] inline
