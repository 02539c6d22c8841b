#pragma once
#include <functional>
#include <utility>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

// The preset popup the preset button opens: a dark card headed "PRESETS" with a scrolling list of preset rows
// (seven visible at a time) and, below a divider, the fixed action rows. It covers the whole editor while
// visible, so a press outside the card closes it. It knows nothing of files: the editor fills its rows each time
// it opens and hears the picked row's id through onPick.
class PresetMenu : public juce::Component
{
public:
    struct Item
    {
        juce::String text;
        int id = 0; // the value onPick gets; 0 marks a separator among the action rows
        bool ticked = false;
        bool enabled = true;
    };

    static constexpr float kRowHeight = 24.0f, kSeparatorHeight = 11.0f;
    static constexpr int kVisibleRows = 7;
    // Ids of the action rows.
    static constexpr int kSave = 1000, kSaveAsNew = 1001, kInit = 1002, kOpenFolder = 1003;

    PresetMenu();

    std::function<void (int id)> onPick;
    std::vector<Item> items;   // the list rows
    std::vector<Item> actions; // the action rows
    juce::Rectangle<float> box;
    juce::Rectangle<float> listArea;
    int scroll = 0;
    float wheelAccum = 0.0f;
    int hoverKind = -1; // -1 nothing, 0 a list row, 1 an action row
    int hoverIndex = -1;

    // Takes new rows, works out the card and the first visible row (the ticked row in fourth place where the
    // list allows), then shows the popup in front with the keyboard focus.
    void open (std::vector<Item> listRows, std::vector<Item> actionRows);
    // (kind, index) of the row under a point: kind 0 a list row, 1 an action row; (-1, -1) none.
    std::pair<int, int> hitAt (juce::Point<float> p) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    float actionTop (int index) const;
    int rows() const { return (int) items.size(); }
    void setHover (std::pair<int, int> hit);
};
