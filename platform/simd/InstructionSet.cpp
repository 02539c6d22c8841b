#include "platform/simd/InstructionSet.h"
#include <atomic>

namespace simd
{
InstructionSet detectedInstructionSet() noexcept
{
#if KELVO_SIMD_X86
    // Read here rather than trusted to be known already, in case a caller runs while the program's
    // static objects are still being built.
    static const InstructionSet detected = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0 ? InstructionSet::avx2 : InstructionSet::baseline;
    }();
    return detected;
#else
    return InstructionSet::baseline;
#endif
}

namespace
{
// -1 until a test chooses: then the detected set stands.
std::atomic<int> chosen { -1 };
} // namespace

InstructionSet activeInstructionSet() noexcept
{
    const int c = chosen.load (std::memory_order_relaxed);
    return c < 0 ? detectedInstructionSet() : static_cast<InstructionSet> (c);
}

void chooseInstructionSet (InstructionSet wanted) noexcept
{
    const InstructionSet detected = detectedInstructionSet();
    const InstructionSet allowed = static_cast<int> (wanted) < static_cast<int> (detected) ? wanted : detected;
    chosen.store (static_cast<int> (allowed), std::memory_order_relaxed);
}
} // namespace simd
