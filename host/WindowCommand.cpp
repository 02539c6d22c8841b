/*
 * Runs the processor in real time without an audio device and, unless told not to, shows its
 * editor in a desktop window. The options are parsed, then the session is applied and prepared,
 * before a second thread starts rendering blocks from the same host. The calling thread meanwhile
 * runs the message loop until the close button or a polled SIGTERM flag stops it. Teardown runs in
 * a fixed order: the window goes first, then the render thread stops, and the state is saved last,
 * when nothing renders any more.
 */
#include <atomic>
#include <csignal>
#include <iostream>
#include <X11/Xlib.h>

#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/HeadlessHost.h"
#include "host/SessionOptions.h"

namespace
{
const char* const kWindowHelp =
    "usage: kelvo-host window [--state FILE] [--sample SLOT=FILE]... [--set ID=VALUE]... [--save-state FILE]\n"
    "                         [--drop FILE] [--bpm B] [--play] [--no-window]\n"
    "Opens the editor in a real top-level window, as a DAW shows it (a display is needed), while the processor\n"
    "runs in real time under a host play head with no audio device; with --play the transport runs at the tempo\n"
    "(120 BPM unless --bpm), so the sequencer and everything that follows it move. --state, --sample and --set\n"
    "are applied first, as for render (the samples are loaded before the window opens). Runs until the window\n"
    "is closed or the process gets SIGTERM, then writes the state block to --save-state. Loops exported from\n"
    "the window go to the temporary folder ($TMPDIR, else /tmp). --no-window runs the same processor and\n"
    "message loop without the editor, to tell what the window itself costs.\n";

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr int kSignalPollMs = 50;

// The handler does nothing but set this flag, because very little may be called from inside a
// signal handler. SignalWatch reads it on the message thread, where stopping the loop is allowed.
std::atomic<bool> s_terminate { false };
extern "C" void onTerminate (int) { s_terminate.store (true); }

// An application of the framework survives the X errors of a bare display (no window manager, atoms it lacks);
// a command-line tool must say so itself, or Xlib's default handler ends the process at the first one.
extern "C" int ignoreXError (Display*, XErrorEvent*) { return 0; }

constexpr int kDropDelayMs = 500; // the window is mapped and painted by then

// A file left as an empty juce::File means that its option was not given; runWindowCommand tests
// for that before it drops or saves.
struct WindowOptions
{
    SessionOptions session;
    juce::File saveState;
    juce::File drop; // dropped on the shown window through its own drop target
    double bpm = 120.0;
    bool play = false;
    bool showWindow = true;
};

bool parseWindowOptions (const juce::StringArray& raw, WindowOptions& o, juce::String& error)
{
    cli::Args args (raw);
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    while (! args.done())
    {
        const auto flag = args.next();
        // Repeatable session options skip the check for a second use.
        if (! SessionOptions::isRepeatable (flag) && ! args.once (flag, error))
            return false;
        bool ok = true;
        // The return value tells whether the flag belongs to the session, and ok tells separately
        // whether it was accepted, so a bad session option ends the parse instead of being
        // reported as unknown.
        if (o.session.take (flag, args, ok, error))
        {
            if (! ok)
                return false;
            continue;
        }
        juce::String v;
        // The two switches are settled before args.value is called, since they carry no value.
        if (flag == "--play")
        {
            o.play = true;
            continue;
        }
        if (flag == "--no-window")
        {
            o.showWindow = false;
            continue;
        }
        if (! args.value (flag, v, error))
            return false;
        if (flag == "--save-state")
            o.saveState = cwd.getChildFile (v);
        else if (flag == "--drop")
            o.drop = cwd.getChildFile (v);
        else if (flag == "--bpm")
        {
            if (! cli::parseNumber (v, o.bpm) || o.bpm < 1.0)
            {
                error = "--bpm needs a number of at least 1, not \"" + v + "\"";
                return false;
            }
        }
        else
        {
            error = "unknown option \"" + flag + "\" (try window --help)";
            return false;
        }
    }
    return true;
}

// Plays the processor in real time: one block at a time, each when the wall clock reaches it.
class RealTimeRunner : public juce::Thread
{
public:
    explicit RealTimeRunner (HeadlessHost& h) : juce::Thread ("Kelvo host audio"), host (h) {}

    void run() override
    {
        juce::AudioBuffer<float> out;
        // 512 samples at 48000 Hz last about 10.67 ms.
        const double blockMs = 1000.0 * kBlockSize / kSampleRate;
        double due = juce::Time::getMillisecondCounterHiRes();
        while (! threadShouldExit())
        {
            host.render (out, kBlockSize);
            // The deadline advances by exact block lengths instead of being counted from now, so
            // rendering time and the rounding of the wait do not add up to drift. If a block took
            // 3 ms to render, ahead is about 7.67 and the thread waits 7 ms; the rest carries over
            // to the next round. When it is late by up to 250 ms, blocks run back to back until
            // the clock is caught up.
            due += blockMs;
            const double ahead = due - juce::Time::getMillisecondCounterHiRes();
            if (ahead > 1.0)
                wait ((int) ahead);
            else if (ahead < -250.0)
                due = juce::Time::getMillisecondCounterHiRes(); // fell far behind: pick up from now
        }
    }

private:
    // Not owned: the host must outlive the thread, so runWindowCommand declares it first.
    HeadlessHost& host;
};

// The host's window: the editor as its content, a close button, nothing else.
class HostWindow : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::AudioProcessorEditor* editor)
            : juce::DocumentWindow ("Kelvo", juce::Colours::black, juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar (false);
        // The window takes ownership of the editor and sizes itself to fit it, which is why
        // centring comes after and can use the window's own size.
        setContentOwned (editor, true);
        centreWithSize (getWidth(), getHeight());
        setVisible (true);
    }

    // Only the loop is stopped here; the window itself is destroyed when runWindowCommand leaves
    // its inner scope.
    void closeButtonPressed() override { juce::MessageManager::getInstance()->stopDispatchLoop(); }
};

// Ends the run on SIGTERM, from the message thread.
class SignalWatch : public juce::Timer
{
public:
    SignalWatch() { startTimer (kSignalPollMs); }
    void timerCallback() override
    {
        // The flag is never cleared, so a signal that arrives before the loop starts is still seen
        // at the first tick.
        if (s_terminate.load())
            juce::MessageManager::getInstance()->stopDispatchLoop();
    }
};
} // namespace

int runWindowCommand (const juce::StringArray& raw)
{
    if (cli::wantsHelp (raw))
    {
        std::cout << kWindowHelp;
        return cli::kExitOk;
    }
    WindowOptions o;
    juce::String error;
    if (! parseWindowOptions (raw, o, error))
        return cli::fail (error);
    // Checked before the session is applied, so a missing display is reported before any of that
    // work; --no-window needs none.
    if (o.showWindow && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return cli::fail ("window needs a display (set DISPLAY, or run it under xvfb-run)");

    HeadlessHost host;
    if (! o.session.apply (host, true, error))
        return cli::fail (error);

    HeadlessHost::Transport transport;
    transport.bpm = o.bpm;
    transport.sampleRate = kSampleRate;
    transport.blockSize = kBlockSize;
    transport.playing = o.play;
    // Must come before the runner starts, because its thread renders at once.
    host.prepare (transport);

    XSetErrorHandler (ignoreXError);
    // Until this line SIGTERM has its default effect and ends the process without saving the
    // state.
    std::signal (SIGTERM, onTerminate);
    {
        RealTimeRunner runner (host);
        runner.startThread (juce::Thread::Priority::high);
        {
            // This inner scope destroys the window and its editor while the runner and the host
            // still exist.
            std::unique_ptr<HostWindow> window;
            if (o.showWindow)
                window = std::make_unique<HostWindow> (host.processor().createEditorIfNeeded());
            SignalWatch signals;
            // A file dropped on the shown window, as the window system's drag and drop hands it to the editor.
            if (auto* target = dynamic_cast<juce::FileDragAndDropTarget*> (
                    window != nullptr ? window->getContentComponent() : nullptr);
                target != nullptr && o.drop != juce::File())
            {
                const juce::StringArray files (o.drop.getFullPathName());
                // The delayed call is delivered by the message loop, which has not started yet, so
                // the drop happens while the loop below is running.
                if (target->isInterestedInFileDrag (files))
                    juce::Timer::callAfterDelay (kDropDelayMs, [target, files] { target->filesDropped (files, 0, 0); });
            }
            juce::MessageManager::getInstance()->runDispatchLoop();
        }
        // Waits up to two seconds for the block in hand to finish.
        runner.stopThread (2000);
    }

    // A failed save turns an otherwise normal run into a failing exit code.
    if (o.saveState != juce::File() && ! host.saveState (o.saveState, error))
        return cli::fail (error);
    return cli::kExitOk;
}
