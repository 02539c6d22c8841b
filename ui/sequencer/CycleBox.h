#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/widgets/HoverTracker.h"

class KelvoProcessor;

// The "CYCLE MODE" box shown while steps are selected. It edits the cycle rule of the selected steps of the
// selected track: over how many pattern repetitions (1 to 8) the rule runs, on which of them the step plays,
// and whether the rule gates the step (STEP) or only its locks (AUTOMATION). It also offers CLEAR AUTOMATION
// for the selected steps or all steps, each confirmed by a second click. It reads and writes the processor's
// cycle words directly, through the track and selection its callbacks answer; every edit makes all selected
// steps equal to the primary step's rule with the change applied.
class CycleBox : public juce::Component
{
public:
    // A cycle word decoded: bits 0..7 the cycles that play, bits 8..11 the count (0 = no rule), bit 12 AUTOMATION.
    struct Rule
    {
        int cycles = 1;
        juce::uint32 mask = 1;
        bool automation = false;

        static Rule decode (juce::uint32 word);
        juce::uint32 encode() const;
    };

    // Parts under the pointer: the words and the count, then the squares as 10 + their index.
    enum Part
    {
        kNone = -1,
        kStepPart = 0,
        kAutoPart = 1,
        kCountPart = 2,
        kClearSelectedPart = 3,
        kClearAllPart = 4,
        kFirstSquare = 10
    };
    static constexpr int kMaxCycles = 8;
    static const juce::Rectangle<float> kTitle, kStepR, kAuto, kCountR, kText, kClearLabel, kClearSelR, kClearAll;

    KelvoProcessor* processor = nullptr; // null when the editor's processor is of another type
    std::function<int()> getTrack;
    std::function<unsigned()> getSelection;
    std::function<int()> getPrimaryStep;
    std::function<void (bool all)> onClearAutomation;

    int hoverPart = kNone;
    int armedClear = -1; // -1 none, 0 SELECTED armed, 1 ALL armed
    bool countDragging = false;
    int dragStartCount = 1;
    juce::Point<float> dragStartPos;

    int partAt (juce::Point<float> p) const;
    int primaryStep() const;
    void edit (const std::function<void (Rule&)>& fn);
    // The rule of the primary step of the selected track.
    Rule primaryRule() const;
    // The explanation line for a rule, the longest wording that fits the box.
    static juce::String explanation (const Rule& rule, int selectedCount);
    // Whether the selected steps hold rules that differ (mask bits at or beyond a rule's count do not count).
    bool isMixed() const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

private:
    HoverTracker<int> hoverTracker { *this, hoverPart, kNone, [this] (juce::Point<float> p) { return partAt (p); } };

    int track() const { return getTrack ? getTrack() : 0; }
    unsigned selection() const { return getSelection ? getSelection() : 0u; }
};
