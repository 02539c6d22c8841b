#pragma once
#include "synthesis/DrumSound.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The synthesis page's MAKE NEW and TWEAK run here, one detached worker thread per press: it picks the
// factory style of the page's kind, makes a new sound (drum::generate) or varies the current one
// (drum::tweak), writes it as recipe text, renders it once for its length and posts the result to the
// message thread. The worker never touches the editor or the processor; it holds the editor only
// weakly, inside the message it posts.

// What the page hands a worker when it starts.
struct SynthRequest
{
    juce::Component::SafePointer<juce::Component> editor; // the receiving editor; null once it is gone
    int track = 0;                                        // the track the page is open for
    int kind = 0;                                         // the page's drum kind, 0 kick .. 5 fm
    juce::uint32 seed = 0;                                // a fresh random number per request
    bool vary = false;                                    // false: MAKE NEW, true: TWEAK
    drum::Sound current;                                  // TWEAK: the page's last sound; MAKE NEW: the default Sound
};

// What the worker posts back.
struct SynthResult
{
    juce::Component::SafePointer<juce::Component> editor;
    int track = 0;
    juce::String recipe; // the result as recipe text
    bool valid = false;  // a sound that can be rendered: kind 0 to 5 and one value per schema row
    juce::String name;
    float seconds = 0.0f; // its rendered length; 0 when not valid
};

// The editor side that takes results on the message thread. It decides there whether the result still
// belongs to what the page shows.
class SynthReceiver
{
public:
    virtual ~SynthReceiver() = default;
    virtual void installSynthResult (const SynthResult& result) = 0;
};


// The work of one request, on the calling thread: the same request always gives the same result.
SynthResult synthesize (const SynthRequest& request);

// The thread body: synthesizes and posts the result to synthInstall on the message thread.
void synthWorker (SynthRequest request);

// On the message thread: hands the result to its editor when that still exists, else drops it.
void synthInstall (const SynthResult& result);

// Starts synthWorker on a detached thread that counts among the running workers until it has posted
// its result. When no thread can be started the request is answered at once with an invalid result,
// so the page never stays busy.
void launchSynthWorker (SynthRequest request);

// Workers started by launchSynthWorker that have not finished yet.
int runningSynthWorkers();

// Waits until no worker runs or the limit has passed; true when none runs. The plug-in calls it before
// it goes, so that no worker is left running code that is about to be unloaded.
bool waitForSynthWorkers (int limitMs);
