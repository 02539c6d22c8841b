#pragma once
#include <cmath>

// The one easing rule of the window's animated amounts: q moves towards its target by 1 - e^(-dt / tau) of the
// distance, tau the rising time constant when the target lies above and the falling one when below, and lands
// exactly on the target once within snap. Returns whether q changed.
struct EasedAmount
{
    static constexpr float kRise = 0.07f; // the standard rates, in seconds
    static constexpr float kFall = 0.15f;
    static constexpr float kSnap = 0.004f;

    static bool ease (float& q, float target, double dt, float rise = kRise, float fall = kFall, float snap = kSnap)
    {
        if (q == target)
            return false;
        const float tau = target > q ? rise : fall;
        q += (float) (1.0 - std::exp (-dt / (double) tau)) * (target - q);
        if (std::abs (q - target) < snap)
            q = target;
        return true;
    }
};
