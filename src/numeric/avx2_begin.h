// Switches the functions that follow to AVX2, up to avx2_end.h: for the
// one file of a kernel that is built for AVX2 beside its ordinary build and
// used only on processors that report AVX2. Headers that other files share
// belong before this, so that nothing compiled for AVX2 can stand in for
// their ordinary build. x86 only; no include guard, as it pairs with
// avx2_end.h.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
