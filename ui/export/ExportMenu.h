#pragma once
#include <array>
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include "processor/LoopExporter.h"

class KelvoProcessor;

// The loop export card under the export handle. Opening it starts an export on the thread "Kelvo loop export":
// the selected track, every playing track and the master mix are rendered as seamless loops and written as WAV
// files into a fresh dated folder of the temporary folder. Once they are written, each of the card's three rows
// (the selected track, the master mix, all playing tracks) is dragged out of the window into the host, which
// receives that row's files. The menu lies over the whole design while open, so a press beside the card, a
// second click on the handle or Escape closes it; closing does not stop the export.
class ExportMenu : public juce::Component
{
public:
    using Row = ExportRow;

    static constexpr int kStopTimeoutMs = LoopExporter::kStopWaitMs;
    // The card under the handle, in design units, and its rows.
    static constexpr float kCardX = 358.0f, kCardY = 30.0f, kCardWidth = 236.0f, kCardHeight = 120.0f;
    static constexpr float kRowTop = 28.0f, kRowHeight = 28.0f, kRowInset = 4.0f;
    // A press must move further than this, in whole units, before it becomes a drag of the row's files.
    static constexpr int kDragStartDistance = 3;

    ExportMenu();
    ~ExportMenu() override;

    // Set by the editor; nothing opens without it.
    KelvoProcessor* processor = nullptr;
    std::array<Row, Row::kNumRows> rows;
    ExportJob job; // the latest request
    juce::Rectangle<float> card;
    int hoverRow = -1, pressedRow = -1;
    bool ready = false; // the latest export's files have arrived
    // Where each export makes its folder.
    juce::File exportParent = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // Hands files to the host as an external drag with the card as its source. The window system's file drag
    // unless replaced (tests put a stand-in here).
    std::function<void (const juce::StringArray& paths, juce::Component& source)> dragFilesOut;

    // The handle's click: opens the card and starts an export, or closes an open card.
    void show();
    // The row under a point, -1 none.
    int rowAt (juce::Point<float> p) const;
    // The latest export's files, on the message thread.
    void exported (const ExportFiles& files);

    juce::Thread& exportThread() { return exporter; }
    int jobId() const { return exporter.jobId.load(); }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;

private:
    void setHover (int row);
    juce::Rectangle<float> rowArea (int row) const;

    LoopExporter exporter;
};
