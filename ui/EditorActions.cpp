#include "ui/PluginEditor.h"

// The action bar under the grid: clearing the pattern, the chromatic switch, fills, the velocity and pan
// dice, velocity scaling and the pan lane.

void KelvoEditor::clearPattern()
{
    // Not built yet: clears the track's pattern and fill
}

void KelvoEditor::toggleChromatic()
{
    // Not built yet: flips the track's bit of "chromaticMask"
}

void KelvoEditor::toggleFill()
{
    // Not built yet: toggles the track's fill and rolls a fill variation
}

void KelvoEditor::randomVelocityStart()
{
    // Not built yet: snapshots the velocities and draws random targets
}

void KelvoEditor::randomVelocityAmount (float)
{
    // Not built yet: blends the velocities toward the targets
}

void KelvoEditor::scaleVelocityStart()
{
    // Not built yet: snapshots the velocities
}

void KelvoEditor::scaleVelocity (float, float)
{
    // Not built yet: scales and tilts the velocities
}

void KelvoEditor::randomPanStart()
{
    // Not built yet: draws random pan targets
}

void KelvoEditor::randomPanAmount (float)
{
    // Not built yet: blends the pans toward the targets
}

void KelvoEditor::setPanLaneShown (bool)
{
    // Not built yet: shows or hides the grid's pan lane
}
