#pragma once

struct VoiceState;
struct SampleBuffer;

// Voice rendering with the shortcut for steady forward playback turned off: every sample of a sample
// voice takes the general loop, the plain reference the shortcut must match bit for bit.
void renderVoiceGenerally (VoiceState& voice, const SampleBuffer& buffer, float* left, float* right, int n);
