/*
 * Obtains the raw VST3 component behind a JUCE plug-in instance and reads its program lists,
 * latency, tail and speaker arrangements. Each group depends on an interface that the component
 * may lack; its fields then keep their defaults. The component pointer is borrowed from the
 * instance and is not kept beyond the call.
 */
#include "tools/host/Vst3ComponentProbe.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

namespace
{
// JUCE calls the visitor method that matches the instance's format. This one overrides just the
// VST3 case, so for other formats the pointer stays null.
struct ComponentFinder : public juce::ExtensionsVisitor
{
    void visitVST3Client (const VST3Client& client) override
    {
        component = client.getIComponentPtr();
    }

    Steinberg::Vst::IComponent* component = nullptr;
};

// String128 is a zero-terminated array of UTF-16 units. The cast bridges two distinct 16-bit
// character types of the same width.
juce::String fromString128 (const Steinberg::Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}
} // namespace

std::optional<Vst3ComponentProbe::Details> Vst3ComponentProbe::probe (juce::AudioPluginInstance& instance)
{
    ComponentFinder finder;
    instance.getExtensions (finder);
    if (finder.component == nullptr)
        return std::nullopt;

    Details details;

    // FUnknownPtr queries the component for the interface and releases its reference at the end of
    // the scope. It tests false when the interface is not implemented.
    if (Steinberg::FUnknownPtr<Steinberg::Vst::IUnitInfo> units { finder.component })
    {
        for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
        {
            Steinberg::Vst::ProgramListInfo info {};
            if (units->getProgramListInfo (list, info) != Steinberg::kResultOk)
                continue;

            ProgramList programList;
            programList.name = fromString128 (info.name);

            for (Steinberg::int32 program = 0; program < info.programCount; ++program)
            {
                // Unreadable names are skipped, so a position in the list equals the program index
                // only if every earlier name was read.
                Steinberg::Vst::String128 name {};
                if (units->getProgramName (info.id, program, name) == Steinberg::kResultOk)
                    programList.programNames.add (fromString128 (name));
            }

            details.programLists.add (programList);
        }
    }

    if (Steinberg::FUnknownPtr<Steinberg::Vst::IAudioProcessor> processor { finder.component })
    {
        details.latencySamples = (int) processor->getLatencySamples();
        // VST3 marks an infinite tail with the largest unsigned 32-bit value, 4294967295. The
        // 64-bit field keeps it positive.
        details.tailSamples = (juce::int64) processor->getTailSamples();

        for (const auto direction : { Steinberg::Vst::kInput, Steinberg::Vst::kOutput })
        {
            auto& arrangements = direction == Steinberg::Vst::kInput ? details.inputArrangements : details.outputArrangements;

            // Event buses are not counted, as they have no speaker arrangement. A bus whose query
            // fails adds no entry.
            for (Steinberg::int32 bus = 0; bus < finder.component->getBusCount (Steinberg::Vst::kAudio, direction); ++bus)
            {
                Steinberg::Vst::SpeakerArrangement arrangement = 0;
                if (processor->getBusArrangement (direction, bus, arrangement) == Steinberg::kResultOk)
                    arrangements.add ((juce::uint64) arrangement);
            }
        }
    }

    return details;
}
