#pragma once

// Which instruction set the wide forms of the DSP loops run with. Every wide form is the same
// template as its narrow one, compiled a second time for AVX2 (KELVO_WIDE) and chosen once, when
// a processor or a renderer is set up, never per sample. A build with KELVO_SIMD off compiles no
// AVX2 code and includes no x86 header: every loop then takes its baseline form, on any processor.
#if ! defined(KELVO_SIMD)
    #define KELVO_SIMD 1
#endif

// The AVX2 clones rest on GCC inlining lane templates of no target of their own into an AVX2 caller;
// Clang refuses a wide vector across that boundary, so a Clang build runs the baseline forms.
#if KELVO_SIMD && defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)
    #define KELVO_SIMD_X86 1
    // A function of wide lanes: compiled for AVX2, called only where the instruction set allows it.
    #define KELVO_WIDE_TARGET __attribute__ ((target ("avx2")))
#else
    #define KELVO_SIMD_X86 0
    #define KELVO_WIDE_TARGET
#endif

// A small helper of wide lanes: always inlined, so it compiles into its AVX2 caller's instruction set.
#define KELVO_WIDE inline __attribute__ ((always_inline)) KELVO_WIDE_TARGET

namespace simd
{
enum class InstructionSet
{
    baseline, // what every processor of the platform has (SSE2 on x86-64), or plain code
    avx2      // eight floats or four doubles a vector
};

// What this processor runs, asked once; the only place that asks the processor itself.
InstructionSet detectedInstructionSet() noexcept;

// What the DSP families take when they are set up: the detected set unless a test has chosen a
// narrower one. Read when a processor, an effect or a renderer is prepared, never per sample.
InstructionSet activeInstructionSet() noexcept;
inline bool wideLanes() noexcept { return activeInstructionSet() == InstructionSet::avx2; }

// Whether a DSP family handed this set runs its wide forms: never on a processor without the set,
// whatever a caller hands down.
inline bool runsWide (InstructionSet handedDown) noexcept
{
    return handedDown == InstructionSet::avx2 && detectedInstructionSet() == InstructionSet::avx2;
}

// The one switch a test flips to hold the wide forms to the baseline ones: the set asked for, or
// the detected one where that is narrower. Holds until it is chosen again.
void chooseInstructionSet (InstructionSet wanted) noexcept;

// Chooses a set for a scope and restores the previous choice at its end.
class ScopedInstructionSet
{
public:
    explicit ScopedInstructionSet (InstructionSet wanted) noexcept : previous (activeInstructionSet())
    {
        chooseInstructionSet (wanted);
    }
    ~ScopedInstructionSet() { chooseInstructionSet (previous); }
    ScopedInstructionSet (const ScopedInstructionSet&) = delete;
    ScopedInstructionSet& operator= (const ScopedInstructionSet&) = delete;

private:
    InstructionSet previous;
};
} // namespace simd
