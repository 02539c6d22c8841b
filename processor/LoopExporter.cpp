/*
 * Runs export jobs on a background thread: startExport hands the job over through plain members,
 * run copies them and renders, and the files return through a message-thread callback.
 */
#include "processor/LoopExporter.h"
#include <juce_events/juce_events.h>

LoopExporter::LoopExporter() : juce::Thread ("Kelvo loop export") {}

LoopExporter::~LoopExporter() { stopThread (kStopWaitMs); }

int LoopExporter::startExport (KelvoProcessor& owner, const ExportJob& newJob, const juce::File& folder)
{
    // The members below have no lock, so the previous run must end before they are overwritten.
    stopThread (kStopWaitMs);
    processor = &owner;
    job = newJob;
    parent = folder;
    // Raised before the thread starts; a callback still queued from the previous job then no
    // longer matches.
    const int id = ++jobId;
    startThread();
    return id;
}

void LoopExporter::run()
{
    // The job was written before the thread started; the thread works on its own copies.
    const auto ownJob = job;
    const auto ownParent = parent;
    const int id = jobId.load();
    auto* kelvo = processor;
    if (kelvo == nullptr)
        return;

    ExportFiles files;
    if (! loopexport::run (
            *kelvo, ownJob, ownParent, juce::Time::getCurrentTime(), [this] { return threadShouldExit(); }, files))
        return;

    juce::MessageManager::callAsync (
        [self = juce::WeakReference<LoopExporter> (this), id, files]
        {
            if (self != nullptr && self->jobId.load() == id && self->onExported != nullptr)
                self->onExported (files);
        });
}
