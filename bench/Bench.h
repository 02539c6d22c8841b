#pragma once
#include <cstring>
#include <string>

// Benchmark groups of kelvo-bench; each prints name=value lines for the figures whose name starts
// with filter (all of them for an empty filter).
void runEffectBenches (const char* filter);
void runResynthBenches (const char* filter);
void runFmBenches (const char* filter);
void runUndoBenches (const char* filter);
void runEngineBenches (const char* filter);
void runRendererBenches (const char* filter);
void runLooperBenches (const char* filter);
void runRecipeBenches (const char* filter);
void runMeasureBenches (const char* filter);
void runGenerateBenches (const char* filter);
void runBoxBenches (const char* filter);
void runExportBenches (const char* filter);
void runEditorBenches (const char* filter);
void runSampleEditorBenches (const char* filter);

// The sample rate the audio figures run at, and the samples per block, as the engine asks for them.
constexpr double kBenchRate = 48000.0;
constexpr int kBenchBlock = 256;

// Whether a figure's name starts with prefix, as the groups match names against the filter.
inline bool startsWith (const std::string& name, const char* prefix)
{
    return name.compare (0, std::strlen (prefix), prefix) == 0;
}
