/*
 * Keeps host change gestures paired: begin() opens one and stores its parameter in active,
 * setNormalised() writes to that, and end() closes and clears it.
 */
#include "ui/panels/ParamEdit.h"

float boxgfx::ParamEdit::get (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    const auto* value = tree.getRawParameterValue (id);
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}

void boxgfx::ParamEdit::setOnce (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto* parameter = tree.getParameter (id);
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    // The value arrives in the parameter's own units, while the host call takes 0..1.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    parameter->endChangeGesture();
}

void boxgfx::ParamEdit::begin (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    // Closing first keeps a second begin from leaving the earlier gesture open.
    end();
    if (auto* parameter = tree.getParameter (id))
    {
        parameter->beginChangeGesture();
        active = parameter;
    }
}

void boxgfx::ParamEdit::setNormalised (float value)
{
    if (active != nullptr)
        active->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
}

void boxgfx::ParamEdit::end()
{
    if (active != nullptr)
        active->endChangeGesture();
    active = nullptr;
}
