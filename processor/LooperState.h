#pragma once
#include <cstdint>

// A slice-mode track's looper and tape stop. The default values are the idle state. History
// positions count samples since preparation; the track's history holds position q at q mod its length.
struct LooperState
{
    bool looping = false;     // the looper is engaged
    bool tapeOn = false;      // the tape stop is engaged
    int startStep = -1;       // step at which the current capture started, for the editor
    int tapeStep = -1;        // step restarted when the tape stop last engaged
    double captureEnd = 1e18; // PPQ at which the capture ends and the replay begins
    int64_t base = 0;         // history position of the first captured sample
    int64_t replayFrom = -1;  // history position at which the replay begins; negative = never
    int64_t replayUntil = -1; // history position at which the replay ends; the largest while engaged
    int captureLength = 0;    // samples captured, at most half the history
    int segment = 0;          // samples repeated by the replay, at least 1 once engaged
    float lockValue = -1.0f;  // the repeat lock in force since the last boundary; -1 none
    float gainTarget = 1.0f;  // replay level of the current division
    float gain = 1.0f;        // replay level now

    // a modulo b for b above 0, never negative: where a history position falls in a history of length
    // b, or a sixteenth index in a pattern of length b.
    static int64_t floorMod (int64_t a, int64_t b)
    {
        const int64_t r = a % b;
        return r < 0 ? r + b : r;
    }
};
