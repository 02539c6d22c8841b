#include "ui/PluginEditor.h"
#include "processor/PluginProcessor.h"

// The step grid's edits: what the grid's gestures mean for the selected track's pattern, and the grid's copies
// of the track's steps, timing locks and pans.

void KelvoEditor::moveStep (int, int, bool)
{
    // Not built yet: moves or copies one step's whole data
}

void KelvoEditor::toggleStep (int, bool)
{
    // Not built yet: switches the step (from 1); in slice mode also full velocities, no locks, slice 0, selected
}

void KelvoEditor::setStepVelocity (int, float)
{
    // Not built yet: writes the three velocities of the step (numbered from 1)
}

void KelvoEditor::setSubVelocity (int, int, float)
{
    // Not built yet: writes one ratchet hit's velocity
}

void KelvoEditor::cycleRatchet (int)
{
    // Not built yet: cycles the ratchet count 1, 2, 3, 1 and reloads the grid
}

void KelvoEditor::setGateLength (int, int)
{
    // Not built yet: stores the gate length, 1 to 32
}

void KelvoEditor::setPatternLength (int)
{
    // Not built yet: stores the track's pattern length, 1 to 32
}

void KelvoEditor::nudgeSelection (int, float)
{
    // Not built yet: shifts the selected steps' timing locks
}

void KelvoEditor::resetNudge (int)
{
    // Not built yet: clears the selected steps' timing locks
}

void KelvoEditor::setStepPan (int, float)
{
    // Not built yet: writes the step's pan
}

void KelvoEditor::setStepPitch (int, float)
{
    // Not built yet: writes the step's pitch lock, refreshes the lock marks and dots
}

void KelvoEditor::paintSliceLane (int, int, bool)
{
    // Not built yet: puts a slice of the lane on the step
}

void KelvoEditor::moveSelection (juce::uint32, int, bool)
{
    // Not built yet: moves or copies the selected steps
}

void KelvoEditor::followStepSlice (int)
{
    // Not built yet: follows the step's slice in the sample view (followSlice), then syncSampleEditor
}

void KelvoEditor::reloadGridSteps()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    float velocities[StepGrid::kSteps * StepGrid::kHits];
    int counts[StepGrid::kSteps];
    stepGrid.setActiveMask (k->getActiveMask());
    k->getAllVelocities (velocities);
    stepGrid.setVelocities (velocities);
    k->getRatchets (counts);
    stepGrid.setRatchets (counts);
    k->getGateLengths (counts);
    stepGrid.setGateLengths (counts);
}

void KelvoEditor::refreshTimingData()
{
    // Not built yet: copies the track's 32 "plTime" locks into the grid's nudges
}

void KelvoEditor::refreshPanPreview()
{
    // Not built yet: copies the track's pans and the pan lane's state into the grid
}

int KelvoEditor::sliceForLane (int, int, int, bool)
{
    // Not built yet: the lane's slice nearest to the step's place in the loop, -1 none
    return -1;
}
