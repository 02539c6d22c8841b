#pragma once
#include "processor/AsymmetricDrive.h"
#include "processor/DriveTone.h"
#include "processor/EqStage.h"

// The effect objects one run of a track's inserts works on: the audio thread's own for the track, or
// fresh ones of the loop export.
struct InsertStages
{
    EqStage& eq;
    DriveTone& tone;
    AsymmetricDrive& drive;
    // True while the drive section is left out at rest (see AsymmetricDrive::restsAt).
    bool& driveResting;
};
