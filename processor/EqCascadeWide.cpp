#include "processor/EqCascadeWide.h"

// Wide lanes pass only between functions inlined into the AVX2 runners, whose ABI never shows.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
template <bool stereo, int hpCount, int lpCount, bool bell1On, bool bell2On>
KELVO_WIDE_TARGET void runWide (EqSection* sections, eqcascade::Stages& stages, const eqcascade::Run& samples)
{
    eqcascade::Wavefront<2, stereo, hpCount, lpCount, bell1On, bell2On> (sections, stages, samples).run();
}

// A cascade of fewer than two sections has nothing to pair and keeps its narrow form.
struct TwoSectionsAVector
{
    template <std::size_t index>
    static constexpr eqcascade::Cascade at()
    {
        using namespace eqcascade::shape;
        if constexpr (depth (index) >= 2)
            return &runWide<stereo (index), hpCount (index), lpCount (index), bell1On (index), bell2On (index)>;
        else
            return &eqcascade::run<stereo (index), hpCount (index), lpCount (index), bell1On (index), bell2On (index)>;
    }
};
} // namespace

namespace eqcascade
{
const std::array<Cascade, kNumCascades> kWideCascades = cascadeTable<TwoSectionsAVector> (
    std::make_index_sequence<kNumCascades>());
} // namespace eqcascade
