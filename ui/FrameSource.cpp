#include "ui/FrameSource.h"

void VBlankFrameSource::start (juce::Component& owner, Callback onFrame)
{
    attachment = std::make_unique<juce::VBlankAttachment> (&owner, [callback = std::move (onFrame)]
                                                           { callback (juce::Time::getMillisecondCounterHiRes()); });
}
