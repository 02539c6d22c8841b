/*
 * Resets an envelope to a level line, raising version after the other stores because readers copy
 * when it moves.
 */
#include "processor/EnvelopeSettings.h"

void EnvelopeSettings::setFlat (float level)
{
    x[0].store (0.0f, std::memory_order_relaxed);
    y[0].store (level, std::memory_order_relaxed);
    x[1].store (1.0f, std::memory_order_relaxed);
    y[1].store (level, std::memory_order_relaxed);
    on.store (false, std::memory_order_relaxed);
    count.store (2, std::memory_order_relaxed);
    version.fetch_add (1, std::memory_order_relaxed);
}
