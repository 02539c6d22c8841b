#pragma once

// One step boundary inside a block, for the track filters, level, inserts and sends.
struct StepMark
{
    int offset = 0;
    int step = 0;
    bool locksOff = false;
    bool skipped = false;
};
