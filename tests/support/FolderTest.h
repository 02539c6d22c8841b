#pragma once
#include <gtest/gtest.h>
#include "support/Sandbox.h"

namespace kelvotest
{
// A test in an empty sandbox home that holds one folder of the test's own, emptied again afterwards.
class FolderTest : public ::testing::Test
{
protected:
    explicit FolderTest (const char* name) : folderName (name) {}

    void SetUp() override
    {
        Sandbox::clearHome();
        folder = tempFile (folderName);
        folder.createDirectory();
    }
    void TearDown() override { Sandbox::clearHome(); }

    juce::File folder;

private:
    const char* folderName;
};
} // namespace kelvotest
