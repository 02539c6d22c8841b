#pragma once
#include "processor/MasterSaturator.h"
#include <vector>

// The master bus's feedback buffer ("BFR" sets its delay from 1 to 500 ms, "FDBK" how much of the
// delayed output comes back) around its saturator. It runs in chunks of at most 32 samples so that
// the delay, never shorter than the chunk, always reads samples written by an earlier chunk.
class MasterDrive
{
public:
    static constexpr int kHistoryLength = 131072;
    static constexpr int kMaxChunk = 32;
    static constexpr float kMinDelay = 32.0f, kMaxDelay = 131038.0f;

    MasterDrive();
    // Stores the rate, sets the saturator's drive at once and clears the history.
    void prepare (double sampleRate, float drive);
    // Clears the history and the feedback and delay glides.
    void reset();
    // In place; right may be null. Meant for chunks of at most kMaxChunk samples; a longer call
    // runs as consecutive chunks.
    void processChunk (float* left, float* right, int numSamples, float drive, float feedback, float bfr);

private:
    void runChunk (float* left, float* right, int numSamples, float drive, float feedback, float bfr);
    void readFeedback (float* left, float* right, int numSamples, float feedback, float delayTarget);
    void writeHistory (const float* left, const float* right, int numSamples);

    MasterSaturator saturator;
    std::vector<float> historyLeft, historyRight;
    int writePos = 0;
    float smoothedFeedback = 0.0f, smoothedDelay = 0.0f;
    double rate = 44100.0;

    // Glide factors for the rate, and the delay target for the "BFR" value it was made for.
    float feedbackGlide = 0.0f, delayGlide = 0.0f;
    float targetFor = -1.0f, delayTarget = kMinDelay;
};
