/*
 * Compares two state trees in depth and stops at the first difference, using an id look-up to pair
 * children that may have moved.
 */
#include "state/SameState.h"
#include "state/StateKeys.h"

namespace
{
using stateKeys::kId;
} // namespace

juce::ValueTree paramChild (const juce::ValueTree& tree, const juce::String& id, int hint)
{
    if (hint >= 0 && hint < tree.getNumChildren())
    {
        auto child = tree.getChild (hint);
        if (child.getProperty (kId).toString() == id)
            return child;
    }
    // Reached when the hint is out of range or points at another child; the first child with the
    // id wins.
    for (const auto& child : tree)
        if (child.getProperty (kId).toString() == id)
            return child;
    return {};
}

bool sameState (const juce::ValueTree& a, const juce::ValueTree& b)
{
    // With equal counts, and names unique within a tree, finding each property of a in b also
    // proves that b has no extra ones.
    if (a.getType() != b.getType() || a.getNumProperties() != b.getNumProperties() ||
        a.getNumChildren() != b.getNumChildren())
        return false;

    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto name = a.getPropertyName (i);
        // The pointer tells a missing property from one that holds a void value.
        const auto* other = b.getPropertyPointer (name);
        if (other == nullptr || ! (*other == a.getProperty (name)))
            return false;
    }

    for (int i = 0; i < a.getNumChildren(); ++i)
    {
        const auto ca = a.getChild (i);
        const auto cb = ca.hasProperty (kId) ? paramChild (b, ca.getProperty (kId).toString(), i) : b.getChild (i);
        // An invalid tree here means that b has no child with that id.
        if (! cb.isValid() || ! sameState (ca, cb))
            return false;
    }
    return true;
}
