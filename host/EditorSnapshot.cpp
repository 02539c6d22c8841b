/*
 * Runs the editor without a screen: frames advance by hand through step(), and the result is
 * painted to an image or a PNG.
 */
#include "host/EditorSnapshot.h"

EditorSnapshot::EditorSnapshot (KelvoProcessor& processor)
{
    auto frames = std::make_unique<ManualFrameSource>();
    // Taken before the move, which hands ownership to the editor and empties frames.
    source = frames.get();
    view = std::make_unique<KelvoEditor> (processor, std::move (frames));
}

void EditorSnapshot::step()
{
    // A dozing window's poll comes with its frames, as on screen.
    if (view->isTimerRunning())
        view->timerCallback();
    source->tick (kFrameSeconds);
}

void EditorSnapshot::settle (int frames)
{
    for (int i = 0; i < frames; ++i)
        step();
}

juce::Image EditorSnapshot::paint()
{
    juce::Image image (juce::Image::ARGB, view->getWidth(), view->getHeight(), true);
    juce::Graphics g (image);
    view->paintEntireComponent (g, true);
    return image;
}

bool EditorSnapshot::writePng (const juce::File& file, juce::String& error)
{
    const auto image = paint();
    // FileOutputStream starts at the end of an existing file, so the old picture's bytes would
    // otherwise stay in front of the new ones.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}
