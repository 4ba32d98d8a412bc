#pragma once

#include "editor/support/AssertionRecorder.h"

#include <gtest/gtest.h>

// Fixture for editor tests: any JUCE assertion logged while the test runs fails it.
class EditorTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (const auto& line : assertions.failures())
            ADD_FAILURE() << line;
    }

    AssertionRecorder assertions;
};
