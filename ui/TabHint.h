#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The small bubble under a hovered tab that teaches the tab gestures. Each gesture is taught until it has been
// used once; the mask of used gestures lives in the user's "settings.xml", so a producer learns them once.
class TabHint : public juce::Component
{
public:
    // Gesture bits of the mask.
    static constexpr int kMuteClick = 1, kSoloClick = 2, kRename = 4;

    TabHint() { setInterceptsMouseClicks (false, false); }

    juce::String text;
    float alpha = 0.0f;

    void paint (juce::Graphics& g) override;

    // The user application-data folder / "Kelvo" / "settings.xml".
    static juce::File settingsFile();
    // The used-gesture mask stored in the settings file: 0 when it is missing, unreadable or lacks the mask.
    static int loadUsed();
    // Records the mask in the settings file, keeping whatever else the file holds; a failed write is ignored.
    static void saveUsed (int mask);
};
