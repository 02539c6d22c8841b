#pragma once
#include <atomic>
#include <functional>
#include "processor/LoopExport.h"

// The thread "Kelvo loop export": runs one export job at a time beside the audio thread and hands
// its files back on the message thread. The export card is one; it starts a job each time it opens.
class LoopExporter : public juce::Thread
{
public:
    // How long a new job or the exporter's end waits for a running job to see its stop request.
    static constexpr int kStopWaitMs = 15000;

    LoopExporter();
    ~LoopExporter() override;

    // Message thread: stops a running job (the job ends at its next render block), takes a copy of
    // the new one and starts it; its files go to the temporary folder. Returns the job's number.
    int startExport (KelvoProcessor& processor, const ExportJob& job, const juce::File& parent);

    // The number of the latest job; a result of an older one is dropped.
    std::atomic<int> jobId { 0 };

    // Called on the message thread with the files of the latest job, unless the exporter has gone
    // or another job was started meanwhile. A stopped job hands nothing back.
    std::function<void (const ExportFiles&)> onExported;

    void run() override;

private:
    KelvoProcessor* processor = nullptr;
    ExportJob job;
    juce::File parent;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LoopExporter)
};
