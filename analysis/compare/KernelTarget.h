#pragma once

// On x86-64 each kernel is also built for AVX2 and the loader picks the version the processor
// runs best; twice as many samples per instruction halve the cost of a loop over a block.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define VELMARIS_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define VELMARIS_KERNEL
#endif
