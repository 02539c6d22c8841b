// Runs the suite inside a sandboxed home folder with the framework initialised once per process.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <cstdlib>

#include "support/Sandbox.h"

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    kelvotest::Sandbox::enterFreshHome();
    juce::ScopedJuceInitialiser_GUI framework;
    const int result = RUN_ALL_TESTS();
    kelvotest::Sandbox::removeHome();
    return result;
}
