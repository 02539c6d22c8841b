#include "support/EngineRig.h"

namespace
{
struct GrooveCase
{
    const char* name;
    int bars;
    std::vector<float> starts;    // slice starts after slice 0, in sixteenth cells of the sample
    std::vector<float> strengths; // empty: strengths not in use
    int step;
    float slice = NAN; // the step's slice lock
    float groove = 1.0f;
    double expected = 0.0;
};

using SliceGroove = kelvotest::EngineTest;
} // namespace

TEST_F (SliceGroove, StepsLeanTowardTheirSlices)
{
    const GrooveCase cases[] = {
        { "slice 0 sits on the grid", 1, { 4.2f }, {}, 0, NAN, 1.0f, 0.0 },
        { "own cell", 1, { 4.2f }, {}, 4, NAN, 1.0f, 0.2 },
        { "own cell, half the groove", 1, { 4.2f }, {}, 4, NAN, 0.5f, 0.1 },
        { "own cell, late half", 1, { 3.7f }, {}, 4, NAN, 1.0f, -0.3 },
        { "no groove", 1, { 4.2f }, {}, 4, NAN, 0.0f, 0.0 },
        // Nothing on the step's cell: the same place in the other bar, then the same place in a beat.
        { "same place in a bar", 2, { 20.3f }, {}, 4, NAN, 1.0f, 0.3 },
        { "same place in a beat", 1, { 4.1f, 12.3f }, {}, 8, NAN, 1.0f, (0.0 + 0.1 + 0.3) / 3.0 },
        // A weak slice on the step's own cell does not set the step's timing...
        { "weak own slice", 2, { 4.2f, 20.4f }, { 1.0f, 0.2f, 1.0f }, 4, NAN, 1.0f, 0.4 },
        // ...unless the step plays exactly that slice.
        { "weak but chosen", 2, { 4.2f, 20.4f }, { 1.0f, 0.2f, 1.0f }, 4, 1.0f, 1.0f, 0.2 },
        // Strengths weigh the beat average by their squares.
        { "weighted beat", 1, { 4.1f, 12.3f }, { 0.0f, 0.5f, 1.0f }, 8, NAN, 1.0f, (0.1 * 0.25 + 0.3) / 1.25 },
    };

    const auto sound = kelvotest::makeSound (48000 * 2, [] (int) { return 0.0f; });
    for (const auto& c : cases)
    {
        auto& slices = processor->effects.sliceSettings[0];
        const int grid = 16 * c.bars;
        slices.bars.store (c.bars);
        slices.groove.store (c.groove);
        slices.count.store (1 + (int) c.starts.size());
        for (size_t i = 0; i < c.starts.size(); ++i)
            slices.start[i + 1].store (c.starts[i] / grid);
        slices.strengthCount.store (c.strengths.empty() ? 0 : (int) c.strengths.size());
        for (size_t i = 0; i < c.strengths.size(); ++i)
            slices.strength[i].store (c.strengths[i]);
        setSteps (0, { c.step });
        processor->pattern.plSlice[0][c.step].store (c.slice);

        EXPECT_NEAR (processor->grooveSteps (0, c.step, *sound, 120.0), c.expected, 1.0e-5) << c.name;
    }
}

TEST_F (SliceGroove, BarsFollowTheTempoWhenNotGiven)
{
    // One slice at a tenth of the sample: its cell and offset tell the length in bars the groove
    // assumed (1 bar: cell 2, -0.4; 2: cell 3, +0.2; 4: cell 6, +0.4; 8: cell 13, -0.2).
    struct Case
    {
        double seconds, bpm, stretch;
        int barsField;
        int cell;
        double expected;
    };
    const Case cases[] = {
        { 2.0, 120.0, 1.0, 0, 2, -0.4 },   { 4.0, 120.0, 1.0, 0, 3, 0.2 },
        { 3.0, 120.0, 1.0, 0, 3, 0.2 },                                       // 1.5 bars round to 2
        { 16.0, 120.0, 1.0, 0, 13, -0.2 }, { 60.0, 120.0, 1.0, 0, 13, -0.2 }, // at most 8 bars
        { 2.0, 0.0, 1.0, 0, 2, -0.4 },                                        // no tempo: 120 BPM
        { 8.0, 120.0, 2.0, 0, 3, 0.2 }, // a render stretched twice holds 4 s of the sample
        { 2.0, 120.0, 1.0, 4, 6, 0.4 }, // bars the user set
    };
    auto& slices = processor->effects.sliceSettings[0];
    slices.count.store (2);
    slices.start[1].store (0.1f);
    for (const auto& c : cases)
    {
        slices.bars.store (c.barsField);
        setSteps (0, { c.cell });
        auto sound = kelvotest::makeSound ((int) (c.seconds * 48000), [] (int) { return 0.0f; });
        sound->stretch = c.stretch;
        EXPECT_NEAR (processor->grooveSteps (0, c.cell, *sound, c.bpm), c.expected, 1.0e-5) << c.seconds << " s";
    }
}
