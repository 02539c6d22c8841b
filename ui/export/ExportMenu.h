#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The loop export menu over the whole design, with the worker thread that will render the loops. The thread is
// created here and started only by an export; the destructor stops it. Stand-in: the menu and the export
// itself come with loop export.
class ExportMenu : public juce::Component
{
public:
    static constexpr int kStopTimeoutMs = 15000;

    ExportMenu() = default;
    ~ExportMenu() override { worker.stopThread (kStopTimeoutMs); }

    juce::Thread& exportThread() { return worker; }

private:
    struct Worker : juce::Thread
    {
        Worker() : juce::Thread ("Kelvo loop export") {}
        void run() override {}
    };
    Worker worker;
};
