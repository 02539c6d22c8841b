#include "ui/PluginEditor.h"

// The sample editor's handlers (trim, scroll, zoom, slices, loop, envelopes), the slices laid on the steps
// and the slice lanes.

float KelvoEditor::samplePlayhead()
{
    // Not built yet: the playhead 0..1 of the track's sounding sample, negative when none
    return -1.0f;
}

void KelvoEditor::trimStarted()
{
    // Not built yet: begins the change gestures of the two trim parameters
}

void KelvoEditor::trimChanged (int, float, float)
{
    // Not built yet: sets the trim parameters, or the selected steps' trim locks
}

void KelvoEditor::trimEnded()
{
    // Not built yet: ends the two trim gestures
}

void KelvoEditor::scrollSampleView (float)
{
    // Not built yet: stores the track's view start
}

void KelvoEditor::zoomSampleView (float, float)
{
    // Not built yet: zooms the track's view, at most 32 times, keeping the anchor in place
}

void KelvoEditor::pickSlice (int)
{
    // Not built yet: writes the selected steps' slice lock and auditions the slice
}

void KelvoEditor::slicesEdited()
{
    // Not built yet: lays the slices on the steps again while they are the automatic layout
}

void KelvoEditor::auditionSlice (int)
{
    // Not built yet: auditions the slice and makes it current
}

void KelvoEditor::dragSliceToGrid (int, juce::Point<int>, int)
{
    // Not built yet: previews a slice dragged over the grid, puts it on the step it is dropped on
}

void KelvoEditor::setLoop (float, float)
{
    // Not built yet: sets "loopStart" + track and "loopEnd" + track in change gestures
}

void KelvoEditor::selectEnvelope (int)
{
    // Not built yet: chooses the envelope the sample editor edits (0 AMP, 1 PITCH)
}

void KelvoEditor::enableEnvelope (int, bool)
{
    // Not built yet: switches that envelope of the selected track on or off
}

bool KelvoEditor::interceptSamplePress()
{
    // Not built yet: outside SAMPLE returns the editor to SAMPLE and consumes the press
    return false;
}

void KelvoEditor::layoutSlicesOnSteps (int)
{
    // Not built yet: rewrites the track's pattern from its slices
}

void KelvoEditor::followSlice (int, int)
{
    // Not built yet: scrolls the zoomed sample view so the slice is visible
}

const std::vector<int>& KelvoEditor::sliceLanes (int track)
{
    // Not built yet: computes the lane of each of the track's slices when the cache is out of date
    return sliceLaneCache[juce::jlimit (0, 7, track)];
}

void KelvoEditor::refreshSlices (int, bool)
{
    // Not built yet: derives and publishes the track's slices, laid on the steps when asked
}

void KelvoEditor::resliceFromScratch (int)
{
    // Not built yet: forgets hand edits and fills, derives the slices again and lays them out
}
