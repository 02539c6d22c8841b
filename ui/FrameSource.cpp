#include "ui/FrameSource.h"

VBlankFrameSource::~VBlankFrameSource() { stopTimer(); }

void VBlankFrameSource::start (juce::Component& owner, Callback onFrame)
{
    component = &owner;
    callback = std::move (onFrame);
    pace = Pace::doze; // so that the display's pace below takes
    setPace (Pace::display);
}

void VBlankFrameSource::setPace (Pace newPace)
{
    if (newPace == pace || component == nullptr)
        return;
    pace = newPace;
    if (pace == Pace::display)
    {
        stopTimer();
        if (attachment == nullptr)
            attachment = std::make_unique<juce::VBlankAttachment> (component,
                                                                   [this]
                                                                   {
                                                                       if (pace == Pace::display)
                                                                           deliver();
                                                                   });
    }
    else
    {
        // The frame that asks for the doze runs inside the attachment's own call: the attachment goes at the
        // first doze frame, and until then its frames are ignored.
        startTimer (kDozeMs);
    }
}

void VBlankFrameSource::timerCallback()
{
    attachment.reset();
    deliver();
}

void VBlankFrameSource::deliver()
{
    if (callback)
        callback (juce::Time::getMillisecondCounterHiRes());
}
