/*
 * Checks state that outlives a single object: the editor mode is kept by the processor, so a
 * second editor opens in the mode the first one set, and the static typefaces stay until the last
 * of two processors is destroyed. Both tests clear the sandbox home before they create a
 * processor.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/ProcessorFixture.h"
#include "ui/OrvaneLookAndFeel.h"
#include "ui/PluginEditor.h"

using kelvotest::Sandbox;

TEST (ProcessorEditor, NewEditorOpensInTheStoredMode)
{
    Sandbox::clearHome();
    KelvoProcessor processor;
    {
        std::unique_ptr<juce::AudioProcessorEditor> first (processor.createEditor());
        auto* editor = dynamic_cast<KelvoEditor*> (first.get());
        ASSERT_NE (editor, nullptr);
        editor->setMode (2);
        editor->setMode (9); // clamped
        EXPECT_EQ (processor.editorMode.load(), 3);
        editor->setMode (2);
    }
    // The first editor was destroyed with its scope, so the 2 cannot come from that object.
    std::unique_ptr<juce::AudioProcessorEditor> second (processor.createEditor());
    EXPECT_EQ (dynamic_cast<KelvoEditor*> (second.get())->getMode(), 2);
}

TEST (ProcessorTypefaces, TheLastProcessorReleasesTheSharedTypefaces)
{
    Sandbox::clearHome();
    auto first = std::make_unique<KelvoProcessor>();
    auto second = std::make_unique<KelvoProcessor>();

    juce::Typeface::Ptr* slots[] = { &OrvaneLookAndFeel::s_rubik, &OrvaneLookAndFeel::s_rubikItalic,
                                     &OrvaneLookAndFeel::s_rubikBold, &OrvaneLookAndFeel::s_titleFont,
                                     &OrvaneLookAndFeel::s_geist };
    // Filled by hand, so that a null at the end proves a release.
    for (auto* slot : slots)
        *slot = new juce::CustomTypeface();

    first.reset();
    for (auto* slot : slots)
        EXPECT_NE (*slot, nullptr);
    second.reset();
    for (auto* slot : slots)
        EXPECT_EQ (*slot, nullptr);
}
