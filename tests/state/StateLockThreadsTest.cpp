#include "state/StateFixture.h"
#include <thread>

// The host's thread saves and restores while the message thread writes editor properties, switches
// fills and reads slot names: every touch of the live tree goes through the state lock, so the
// chromatic mask member and its property never drift apart and nothing races (run under TSan).

namespace
{
class StateLockThreads : public kelvotest::ProcessorTest
{
};
} // namespace

TEST_F (StateLockThreads, HostSavesAndRestoresWhileTheEditorWritesProperties)
{
    kelvotest::configureEverything (*processor);
    const auto saved = kelvotest::saveBlock (*processor);
    std::atomic<bool> done { false };

    std::thread host (
        [&]
        {
            for (int i = 0; i < 60; ++i)
            {
                if (i % 2 == 0)
                    processor->setStateInformation (saved.getData(), (int) saved.getSize());
                else
                    kelvotest::saveBlock (*processor);
                // Lets the editor's thread in between, as a host's thread does between its calls.
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            done = true;
        });

    // One kind of touch per pass, so no touch hides behind another's locking.
    int edits = 0;
    while (! done || edits < 60)
    {
        switch (edits % 5)
        {
            case 0:
                processor->setChromaticMask (edits & 0xff);
                break;
            case 1:
                processor->setStateProperty ("editorWidth", 400 + edits % 600);
                break;
            case 2:
                processor->removeStateProperty ("slotName7");
                break;
            case 3:
                processor->toggleFill (edits % 8);
                break;
            default:
                juce::ignoreUnused (processor->getSlotName (7), processor->isFillOn (2));
                break;
        }
        ++edits;
    }
    host.join();

    EXPECT_EQ ((int) processor->getStateProperty ("chromaticMask"), processor->chromaticMask.load());
    kelvotest::expectEngineRecordsSound (*processor);
}
