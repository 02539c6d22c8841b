#include <gtest/gtest.h>
#include "ui/sample/TempoGuess.h"

TEST (TempoGuess, ReadsATempoFromTheFileName)
{
    struct Case
    {
        const char* name;
        int tempo;
    };
    const Case cases[] {
        { "loop 96bpm.wav", 96 },
        { "Loop_128 BPM_Am.aif", 128 },
        { "110 funky.wav", 110 },       // a number that starts the name counts without "bpm"
        { "funky 110.wav", 0 },         // the same number later in the name does not
        { "250bpm 90 x.wav", 0 },       // 250 is no tempo; 90 is neither first nor followed by bpm
        { "100 loop 140bpm.wav", 140 }, // "bpm" wins over the number that starts the name
        { "loop.140bpm", 0 },           // the extension is not read
        { "loop.wav", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TempoGuess::nameTempo (c.name), c.tempo) << c.name;
}

TEST (TempoGuess, PicksBarsFromTheNameTempoOrTheHostTempo)
{
    struct Case
    {
        const char* name;
        double seconds, hostBpm;
        int bars;
    };
    const Case cases[] {
        { "loop 96bpm.wav", 10.0, 120.0, 4 },
        { "loop.wav", 10.0, 120.0, 8 }, // every choice pays the outside penalty; 192 BPM costs least
        { "loop.wav", 8.0, 120.0, 4 },
        { "loop.wav", 2.0, 120.0, 1 },
        { "loop.wav", 8.0, 0.0, 4 },   // no host tempo: 120
        { "loop.wav", 0.0, 120.0, 2 }, // no length
    };
    for (const auto& c : cases)
        EXPECT_EQ (TempoGuess::barsFor (c.name, c.seconds, c.hostBpm), c.bars) << c.name << " " << c.seconds;
}
