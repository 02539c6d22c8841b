#pragma once

// Whether this processor runs AVX2 code. The wide forms of the DSP loops are AVX2 clones of their
// baseline forms, chosen with this once when they are set up, never per sample. The features are read
// here rather than trusted to be known already, in case a caller runs while the program's static
// objects are still being built.
inline bool cpuHasAvx2() noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}
