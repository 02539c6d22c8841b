#pragma once
#include "processor/EnvelopeSettings.h"

// The audio thread's own copy of one envelope, as the voices read it.
struct EnvelopeCurve
{
    int count = 2;
    float x[EnvelopeSettings::kMaxPoints] = { 0.0f, 1.0f };
    float y[EnvelopeSettings::kMaxPoints] = {};
    bool flat = true;  // the envelope changes nothing (off, or level 1 / pitch 0 everywhere)
};
