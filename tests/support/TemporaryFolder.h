#pragma once

#include <juce_core/juce_core.h>

// A fresh, empty folder under the system's temporary folder, deleted with everything in it when
// the scope ends.
class TemporaryFolder
{
public:
    TemporaryFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("MorvaneTest-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()),
                                                "",
                                                false))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder()
    {
        folder.deleteRecursively (false);
    }

    const juce::File& get() const
    {
        return folder;
    }

    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

private:
    juce::File folder;
};
