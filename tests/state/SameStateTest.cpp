/*
 * Checks the comparison of two state trees by sameState and the lookup of a parameter child by
 * paramChild. Both tests start from snapshot(), which builds a new tree on each call; the first
 * changes one of two such trees and compares them, the second only searches. The cases fix what
 * counts as equal: the order of properties and of children with an id is ignored, but the place of
 * a child without an id is not.
 */
#include <gtest/gtest.h>

#include "state/SameState.h"

namespace
{
juce::ValueTree param (const juce::String& id, const juce::var& value)
{
    juce::ValueTree child ("PARAM");
    child.setProperty ("id", id, nullptr);
    child.setProperty ("value", value, nullptr);
    return child;
}

// A small snapshot: two attributes, three parameters and one child without an id.
juce::ValueTree snapshot()
{
    // The changes in the table below address children by index: 0 is level0, 1 is pitch0, 2 is
    // shuffle and 3 is the note.
    juce::ValueTree tree ("Parameters");
    // Stored as a number; in decimal it is 286331153, the text that one case puts in its place and
    // expects to be equal.
    tree.setProperty ("active0", (juce::int64) 0x11111111, nullptr);
    tree.setProperty ("pan0", "0.0000 0.2500", nullptr);
    tree.appendChild (param ("level0", 0.0), nullptr);
    tree.appendChild (param ("pitch0", 2.5), nullptr);
    tree.appendChild (param ("shuffle", 0.3), nullptr);
    juce::ValueTree note ("Note");
    note.setProperty ("text", "a", nullptr);
    tree.appendChild (note, nullptr);
    return tree;
}
} // namespace

TEST (SameState, ComparesTypesPropertiesAndChildren)
{
    const struct
    {
        const char* name;
        // Takes the tree by reference because one case replaces the whole tree, not just its
        // content.
        std::function<void (juce::ValueTree&)> change;
        bool same;
    } cases[] = {
        { "unchanged", [] (juce::ValueTree&) {}, true },
        { "properties in another order",
          [] (juce::ValueTree& t)
          {
              // Both properties are removed before being set again, since setting an existing one
              // would leave it in its place. The order goes from active0, pan0 to pan0, active0.
              const auto pan = t.getProperty ("pan0");
              t.removeProperty ("pan0", nullptr);
              const auto active = t.getProperty ("active0");
              t.removeProperty ("active0", nullptr);
              t.setProperty ("pan0", pan, nullptr);
              t.setProperty ("active0", active, nullptr);
          },
          true },
        { "a value as its text", [] (juce::ValueTree& t) { t.setProperty ("active0", "286331153", nullptr); }, true },
        { "parameters in another order", [] (juce::ValueTree& t) { t.moveChild (0, 2, nullptr); }, true },
        { "another type",
          [] (juce::ValueTree& t)
          {
              // A tree's type is fixed when it is made, so the content moves into a new tree of
              // another type.
              juce::ValueTree other ("Preset");
              other.copyPropertiesAndChildrenFrom (t, nullptr);
              t = other;
          },
          false },
        { "an added attribute", [] (juce::ValueTree& t) { t.setProperty ("currentPresetName", "X", nullptr); }, false },
        { "a removed attribute", [] (juce::ValueTree& t) { t.removeProperty ("pan0", nullptr); }, false },
        { "an attribute renamed",
          [] (juce::ValueTree& t)
          {
              // The number of attributes stays at two, so comparing counts alone would miss this.
              t.setProperty ("pan1", t.getProperty ("pan0"), nullptr);
              t.removeProperty ("pan0", nullptr);
          },
          false },
        { "another attribute value", [] (juce::ValueTree& t) { t.setProperty ("pan0", "0.0000 0.5000", nullptr); },
          false },
        { "another parameter value", [] (juce::ValueTree& t) { t.getChild (1).setProperty ("value", 2.75, nullptr); },
          false },
        { "a parameter renamed", [] (juce::ValueTree& t) { t.getChild (1).setProperty ("id", "pitch1", nullptr); },
          false },
        { "an added parameter", [] (juce::ValueTree& t) { t.appendChild (param ("adEnv", 0.3), nullptr); }, false },
        { "a removed parameter", [] (juce::ValueTree& t) { t.removeChild (2, nullptr); }, false },
        { "a parameter lost its value", [] (juce::ValueTree& t) { t.getChild (0).removeProperty ("value", nullptr); },
          false },
        { "children without id moved", [] (juce::ValueTree& t) { t.moveChild (3, 0, nullptr); }, false },
        { "a nested change", [] (juce::ValueTree& t) { t.getChild (3).setProperty ("text", "b", nullptr); }, false },
    };

    for (const auto& c : cases)
    {
        const auto a = snapshot();
        // A second call, not a copy of a: copies of a ValueTree share their data, and the change
        // would then reach both.
        auto b = snapshot();
        c.change (b);
        EXPECT_EQ (sameState (a, b), c.same) << c.name;
        // Comparing both ways catches a check that walks only one side, which would overlook an
        // attribute or child that only the other side has.
        EXPECT_EQ (sameState (b, a), c.same) << c.name << " (reversed)";
    }
}

TEST (SameState, ParamChildTriesTheHintThenSearches)
{
    const auto tree = snapshot();
    // The hint may be right, point at another child, lie past the end, be negative, or land on the
    // note, which has no id. It affects only where the search begins, never the result.
    const struct
    {
        const char* id;
        int hint;
        int expected; // child index, -1 none
    } cases[] = {
        { "pitch0", 1, 1 },  { "pitch0", 0, 1 },   { "pitch0", 99, 1 }, { "pitch0", -1, 1 },
        { "shuffle", 2, 2 }, { "missing", 0, -1 }, { "level0", 3, 0 },
    };
    for (const auto& c : cases)
    {
        // Equality of ValueTrees means the same underlying node, so this also shows that the child
        // itself is returned and not a copy.
        const auto found = paramChild (tree, c.id, c.hint);
        if (c.expected < 0)
            EXPECT_FALSE (found.isValid()) << c.id << " hint " << c.hint;
        else
            EXPECT_EQ (found, tree.getChild (c.expected)) << c.id << " hint " << c.hint;
    }
}
