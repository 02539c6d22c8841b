#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/sample/BrowserListing.h"
#include "ui/sample/BrowserStore.h"

// The modal overlay in which a producer picks a sample for the selected track: a sidebar of places (the factory
// sounds, the starred files, the newest imports and the user's own folders) beside the list of the current place.
// A click on a file loads and plays it at once, so files can be clicked through; a double click, Escape, the cross
// or a press outside the card closes it. It covers the whole 600 x 520 design; every coordinate below is in it.
//
// Listings and folder checks run on background jobs (SampleBrowserListing.cpp); the browser only copies lists into
// requests and swaps finished rows in. Painting is in SampleBrowserPaint.cpp.
class SampleBrowser : public juce::Component,
                      public juce::FileDragAndDropTarget
{
public:
    using Row = BrowserRow;

    SampleBrowser();
    ~SampleBrowser() override;

    std::function<void (const juce::File& file)> onPick;
    std::function<void()> onClosed;
    // Files (not folders) dropped on the open browser go to the window's own drop.
    std::function<void (const juce::StringArray& files)> onFilesDropped;

    BrowserStore store;
    juce::String number;   // display number of the track it was opened for
    juce::String title;    // slot name of that track
    juce::String selected; // the file shown as selected
    int place = BrowserListing::factory;
    int scroll = 0;           // index of the first visible row
    juce::StringArray crumbs; // sub-folders entered below the place's root, outermost first
    std::vector<Row> rows;
    std::vector<bool> online; // per user folder of the store, whether it exists
    bool loading = false;
    bool offline = false; // the listed place's root folder does not exist
    bool revealPending = false;
    std::atomic<int> listGeneration { 0 };
    int placesGeneration = 0;
    std::unique_ptr<juce::FileChooser> chooser;
    int hoverKind = 0; // one of HoverKind
    int hoverIndex = -1;
    bool hoverRemove = false;

    // How background jobs start; tests hold them back or run them where they choose.
    JobLauncher launchJob = [] (std::function<void()> job) { juce::Thread::launch (std::move (job)); };
    // The program that shows a folder in the file manager; the folder follows as its one argument.
    juce::StringArray revealProgram { "xdg-open" };

    enum HoverKind
    {
        hoverNone = 0,
        hoverClose = 1,
        hoverBack = 2,
        hoverAddFolder = 3,
        hoverPlace = 4,
        hoverRow = 5
    };

    static constexpr int kVisibleRows = 13;
    static constexpr float kRowHeight = 24.0f;
    static constexpr float kListTop = 125.0f;
    static constexpr float kListLeft = 175.0f;

    // Opening (SampleBrowserListing.cpp): places the browser at the current file's folder (an absolute path, or
    // empty), starts the folder check and the listing, shows it in front and gives it the keyboard focus.
    void open (int track, const juce::String& trackNumber, const juce::String& trackTitle,
               const juce::String& currentFile);
    void requestList();
    void checkPlaces();
    // Adds a user folder unless it is one already, and opens it.
    void addFolderPath (const juce::String& path);
    void addFolder(); // the "+ ADD FOLDER" chooser

    juce::String placeName (int placeId) const;
    static juce::File factoryRoot();
    // The place whose root holds the file: Factory before the user folders; -1 for none.
    int placeHolding (const juce::String& path) const;
    static void chevron (juce::Graphics& g, float x, float y, float direction, juce::Colour colour);

    // Gestures (SampleBrowser.cpp)
    void updateHover (juce::Point<float> at);
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;

    // Drops on the open browser: folders become user folders, files go to the window.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Shows the folder holding a file in the file manager, from a background job and without a shell.
    void reveal (const juce::String& path);

private:
    void close();
    void selectPlace (int placeId);
    void removeFolder (int index);
    int rowAt (juce::Point<float> at) const; // an existing row's index, or -1
    void pickRow (int index);
    int maxScroll() const;

    juce::Point<int> pointer { -1, -1 }; // where the pointer was last seen, for the reveal icon's glow

    JUCE_DECLARE_NON_COPYABLE (SampleBrowser)
};
