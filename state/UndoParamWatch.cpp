#include "state/UndoParamWatch.h"

// Which parameters the user moved since the undo watch last looked. Only changes made on the message
// thread count: that is where the editor's knobs, buttons and menus write.

void UndoParamWatch::resize (int numParameters)
{
    count = juce::jmax (0, numParameters);
    touched = std::make_unique<std::atomic<bool>[]> ((size_t) count);
    clear();
}

bool UndoParamWatch::isTouched (int parameterIndex) const
{
    return parameterIndex >= 0 && parameterIndex < count &&
           touched[(size_t) parameterIndex].load (std::memory_order_relaxed);
}

void UndoParamWatch::clear()
{
    for (int i = 0; i < count; ++i)
        touched[(size_t) i].store (false, std::memory_order_relaxed);
}

void UndoParamWatch::parameterValueChanged (int parameterIndex, float)
{
    if (parameterIndex < 0 || parameterIndex >= count)
        return;
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages != nullptr && messages->isThisTheMessageThread())
        touched[(size_t) parameterIndex].store (true, std::memory_order_relaxed);
}
