#pragma once
#include <functional>
#include "samples/ResynthSettings.h"
#include "samples/TimeMap.h"

namespace resynth
{
// Renders one channel through the time map: analysis frames at the map's input positions, the stretch
// or resynthesis frame synthesis, and a gated overlap-add at output hops of 256 samples, normalised by
// the summed squared windows. Asks stop() before every frame; returns false, with out unspecified, as
// soon as it says yes. Otherwise out holds map.outLength() samples.
bool renderChannel (const std::vector<float>& channel, int length, const TimeMap& map, const Settings& settings,
                    const Controls& controls, const std::function<bool()>& stop, std::vector<float>& out);
} // namespace resynth
