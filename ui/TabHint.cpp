/*
 * Paints the hint bubble at the strength of its alpha, and reads and writes the used-gesture mask
 * straight from disk on each call, keeping no copy in memory.
 */
#include "ui/TabHint.h"
#include "ui/OrvaneLookAndFeel.h"

namespace
{
const char* const kRootTag = "KelvoSettings";
const char* const kUsedAttribute = "tabGesturesUsed";
} // namespace

void TabHint::paint (juce::Graphics& g)
{
    if (alpha <= 0.0f || text.isEmpty())
        return;
    const auto bounds = getLocalBounds().toFloat();
    // Each colour's own alpha is scaled by the bubble's, so fill, outline and text fade together.
    g.setColour (juce::Colour (0xff151515).withAlpha (0.97f * alpha));
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.09f * alpha));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 2.5f, 1.0f);
    g.setFont (OrvaneLookAndFeel::rubikFont (9.0f));
    g.setColour (juce::Colour (0xffdddddd).withAlpha (0.86f * alpha));
    g.drawText (text, bounds, juce::Justification::centred, false);
}

juce::File TabHint::settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Kelvo")
        .getChildFile ("settings.xml");
}

int TabHint::loadUsed()
{
    const auto xml = juce::parseXML (settingsFile());
    if (xml == nullptr)
        return 0;
    // Leading digits only, as a decimal number; text without them reads 0.
    return xml->getStringAttribute (kUsedAttribute).getIntValue();
}

void TabHint::saveUsed (int mask)
{
    const auto file = settingsFile();
    auto xml = juce::parseXML (file);
    // Without a file that parses, the save starts from a fresh root element.
    if (xml == nullptr)
        xml = std::make_unique<juce::XmlElement> (kRootTag);
    xml->setAttribute (kUsedAttribute, mask);
    // The folder may not exist before the first save, so it is made ahead of the write.
    file.getParentDirectory().createDirectory();
    xml->writeTo (file);
}
