#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The about screen: it dims the whole window and shows a card with the product's name and version, a close
// cross and a link to the maker's web page. A release on the dimmed area or the cross closes it; the link opens
// the page and leaves the screen open.
class AboutScreen : public juce::Component
{
public:
    static constexpr const char* kTitle = "Kelvo  v1.0.6";
    static constexpr const char* kLinkText = "orvane.example";
    static constexpr const char* kLinkAddress = "https://orvane.example/";

    AboutScreen();

    std::function<void()> onClose;
    // Opens a web page; the default browser unless a test records the call.
    std::function<void (const juce::URL&)> launchUrl;
    bool linkHover = false;

    // The card and its parts, from the screen's current size.
    juce::Rectangle<int> card() const;
    juce::Rectangle<float> linkBox() const;
    juce::Rectangle<int> closeBox() const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    float linkWidth() const;
};
