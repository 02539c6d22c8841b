#include "synthesis/Retiming.h"

#include "synthesis/ParamSpec.h"

#include <cmath>
#include <cstring>

namespace drum
{
namespace
{
constexpr double kUnchanged = 0.0001;

// Rows holding a time, across every kind's schema.
constexpr const char* kTimeKeys[] = {
    "sweep",     "hold",    "decay",      "subDecay",  "noiseDecay", "floorLen",  "m1Dec",    "m2Dec",
    "m3Dec",     "m4Dec",   "m5Dec",      "m6Dec",     "metalDec",   "attackDec", "burstDec", "roomDecay",
    "bodyDecay", "spacing", "burstDecay", "tailDecay", "op2Dec",     "op3Dec",    "op4Dec",   "clickDecay",
};

// Rows holding a frequency (or, for "metalPitch", a frequency ratio that moves with the pitch).
constexpr const char* kFrequencyKeys[] = {
    "start", "end",  "tone",       "bodyHz", "pitch", "bpHz", "noiseHz", "m1Hz",    "m2Hz",    "m3Hz",     "m4Hz",
    "m5Hz",  "m6Hz", "metalPitch", "p1Hz",   "p2Hz",  "p3Hz", "p4Hz",    "noiseHP", "noiseLP", "attackHz",
};

template <size_t size>
bool listed (const char* const (&keys)[size], const char* id) noexcept
{
    for (const char* key : keys)
        if (std::strcmp (key, id) == 0)
            return true;
    return false;
}

// The FM voice's pitch sweep and click are felt as the attack of the sound, so stretching leaves them.
bool keepsItsTime (int kind, const char* id) noexcept
{
    return kind == kFm && (std::strcmp (id, "sweep") == 0 || std::strcmp (id, "clickDecay") == 0);
}
} // namespace

Sound retimed (Sound sound, double timeScale, double semitones)
{
    if (static_cast<unsigned> (sound.kind) > static_cast<unsigned> (kFm))
        return sound;
    const auto& schema = specs (sound.kind, sound.version);
    if (sound.values.size() != schema.size())
        return sound;
    // Open intervals around 1 and 0, so that a scale of exactly 1.0001 counts as a change (its distance
    // from 1 comes out a hair below 0.0001 in double precision).
    const bool sameTime = timeScale > 1.0 - kUnchanged && timeScale < 1.0 + kUnchanged;
    const bool samePitch = semitones > -kUnchanged && semitones < kUnchanged;
    if (sameTime && samePitch)
        return sound;

    const double pitchFactor = std::exp2 (semitones / 12.0);

    for (size_t i = 0; i < schema.size(); ++i)
    {
        const char* id = schema[i].id;
        auto& value = sound.values[i];
        if (listed (kTimeKeys, id) && ! keepsItsTime (sound.kind, id))
            value = static_cast<float> (static_cast<double> (value) * timeScale);
        if (listed (kFrequencyKeys, id))
            value = static_cast<float> (static_cast<double> (value) * pitchFactor);
    }
    return sound;
}
} // namespace drum
