/*
 * Compares what EmbeddedResources::get returns for the resource names in hrtfProfiles with the
 * files under MORVANE_SOFA_DIR. A profile without a resource name is skipped, a file that cannot
 * be opened must correspond to an empty resource, and a name outside the set must give a null
 * pointer and size zero.
 */
#include "engine/HrtfProfiles.h"
#include "resources/EmbeddedResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

TEST (EmbeddedResources, HoldTheDataSetFilesByteForByte)
{
    for (const auto& profile : hrtfProfiles)
    {
        if (profile.resourceName == nullptr)
            continue;

        const auto embedded = EmbeddedResources::get (profile.resourceName);
        std::ifstream file (std::string (MORVANE_SOFA_DIR) + "/" + profile.resourceName, std::ios::binary);

        if (! file)
        {
            EXPECT_EQ (embedded.data, nullptr) << profile.resourceName;
            EXPECT_EQ (embedded.size, 0u) << profile.resourceName;
            continue;
        }

        const std::vector<char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
        // Stops the test on a size mismatch, because the memcmp below would otherwise read past
        // the end of the shorter block.
        ASSERT_EQ (embedded.size, bytes.size()) << profile.resourceName;
        EXPECT_EQ (std::memcmp (embedded.data, bytes.data(), bytes.size()), 0) << profile.resourceName;
    }
}

// The project carries its data sets: a build left at the default folder embeds every one, so a
// clone with nothing beside it has all five HRTF profiles.
TEST (EmbeddedResources, TheDefaultBuildCarriesEveryDataSet)
{
    if (! MORVANE_SOFA_DIR_IS_DEFAULT)
        GTEST_SKIP() << "this build embeds the data sets of " << MORVANE_SOFA_DIR;

    for (const auto& profile : hrtfProfiles)
        if (profile.resourceName != nullptr)
            EXPECT_GT (EmbeddedResources::get (profile.resourceName).size, 0u) << profile.resourceName;
}

TEST (EmbeddedResources, UnknownNamesAreEmpty)
{
    // The cast gives the null entry the same type as the literals, without which the list's
    // element type could not be deduced.
    for (const auto* name : { "", "missing.sofa", "hutubs_pp2", static_cast<const char*> (nullptr) })
    {
        const auto resource = EmbeddedResources::get (name);
        EXPECT_EQ (resource.data, nullptr);
        EXPECT_EQ (resource.size, 0u);
    }
}
