#pragma once

#include <array>
#include <cstddef>

// The HRTF profiles (values of the configHrtfProfile setting): profile 0 renders with the head
// model, profiles 1 to 5 each open one embedded SOFA data set.
struct HrtfProfile
{
    const char* name;         // as the editor lists it
    const char* resourceName; // embedded SOFA file, nullptr for the head model
    bool lowShelf;            // adds the +12 dB low shelf
};

inline constexpr std::array<HrtfProfile, 6> hrtfProfiles { {
    { "Simple", nullptr, false },
    { "Immersive", "sadie_d2_ku100.sofa", false },
    { "Natural", "cipic_subject_003.sofa", false },
    { "Precise", "hutubs_pp2.sofa", false },
    { "Spatial", "velmora_ku100.sofa", false },
    { "Studio Ref", "mit_kemar_large_pinna.sofa", true },
} };

inline constexpr int numHrtfProfiles = (int) hrtfProfiles.size();

// The profile names in id order, for choice lists.
inline constexpr std::array<const char*, hrtfProfiles.size()> hrtfProfileNames = [] {
    std::array<const char*, hrtfProfiles.size()> names {};
    for (size_t i = 0; i < names.size(); ++i)
        names[i] = hrtfProfiles[i].name;
    return names;
}();
