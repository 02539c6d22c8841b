#include "ui/panels/BoxGraphics.h"

juce::String boxgfx::hzText (float hz)
{
    constexpr float kOneDecimalUpTo = 9950.0f;  // from here one decimal would read 10.0k: whole kHz instead
    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz));
    if (hz < kOneDecimalUpTo)
    {
        auto text = juce::String (hz / 1000.0f, 1);
        if (text.endsWith (".0"))
            text = text.dropLastCharacters (2);
        return text + "k";
    }
    return juce::String (juce::roundToInt (hz / 1000.0f)) + "k";
}
