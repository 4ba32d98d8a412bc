/*
 * Builds a tree of JSON objects from a loaded plug-in by querying it, without setting anything on
 * it. Most values come from JUCE's view of the processor, and a separate "vst3Component" object
 * holds what the component itself answers, so the two can be compared. The bus and parameter
 * helpers each return one part of the tree and can be called on their own.
 */
#include "tools/host/PluginReport.h"

#include "tools/host/Vst3ComponentProbe.h"

namespace
{
// The var holds a counted reference to the new object. Copies of the var share that object, so a
// property set through one copy shows in the others.
juce::var makeObject()
{
    return juce::var (new juce::DynamicObject());
}

// The var must hold a DynamicObject, as those from makeObject() do; the pointer is used without a
// check.
void set (juce::var& object, const juce::Identifier& name, const juce::var& value)
{
    object.getDynamicObject()->setProperty (name, value);
}

// Speaker masks as hexadecimal texts with the number of speakers, e.g. "0x3 (2)".
juce::Array<juce::var> arrangementTexts (const juce::Array<juce::uint64>& arrangements)
{
    // JUCE's hexadecimal conversion works on the bit pattern, so the cast to a signed type does
    // not change the digits.
    juce::Array<juce::var> texts;
    for (const auto arrangement : arrangements)
        texts.add ("0x" + juce::String::toHexString ((juce::int64) arrangement) + " ("
                   + juce::String (juce::BigInteger ((juce::int64) arrangement).countNumberOfSetBits()) + ")");
    return texts;
}
} // namespace

juce::var PluginReport::describe (HostedPlugin& plugin)
{
    auto& processor = plugin.getInstance();
    const auto description = processor.getPluginDescription();

    auto report = makeObject();
    set (report, "name", description.name);
    set (report, "descriptiveName", description.descriptiveName);
    set (report, "vendor", description.manufacturerName);
    set (report, "version", description.version);
    set (report, "category", description.category);
    set (report, "format", description.pluginFormatName);
    set (report, "uniqueId", description.uniqueId);
    // The same number as "uniqueId", which is signed: -1 appears here as "ffffffff".
    set (report, "uniqueIdHex", juce::String::toHexString (description.uniqueId));
    set (report, "deprecatedUid", description.deprecatedUid);
    set (report, "identifier", description.createIdentifierString());
    set (report, "file", description.fileOrIdentifier);
    set (report, "isInstrument", description.isInstrument);
    set (report, "acceptsMidi", processor.acceptsMidi());
    set (report, "producesMidi", processor.producesMidi());

    // Inputs and outputs stay separate lists because each direction numbers its buses from 0.
    auto buses = makeObject();
    set (buses, "inputs", describeBuses (processor, true));
    set (buses, "outputs", describeBuses (processor, false));
    set (report, "buses", buses);

    set (report, "prepared", plugin.isPrepared());
    // Rate and block size are the values stored in the processor, so read them together with
    // "prepared".
    set (report, "sampleRate", processor.getSampleRate());
    set (report, "blockSize", processor.getBlockSize());
    // This is the latency that JUCE's host currently knows. It can lag behind the component's own
    // figure below until the message loop has delivered a change.
    set (report, "latencySamples", processor.getLatencySamples());
    set (report, "tailSeconds", processor.getTailLengthSeconds());

    juce::Array<juce::var> programs;
    for (int index = 0; index < processor.getNumPrograms(); ++index)
    {
        auto program = makeObject();
        set (program, "index", index);
        set (program, "name", processor.getProgramName (index));
        programs.add (program);
    }
    set (report, "programs", programs);
    set (report, "currentProgram", processor.getCurrentProgram());

    // For an instance that is not a VST3 plug-in the probe returns nothing, and the whole
    // "vst3Component" key is left out rather than written empty.
    if (const auto component = Vst3ComponentProbe::probe (processor))
    {
        juce::Array<juce::var> programLists;
        for (const auto& list : component->programLists)
        {
            auto entry = makeObject();
            set (entry, "name", list.name);
            // The string array becomes a JSON array of texts; a list without readable names gives
            // an empty one.
            set (entry, "programs", list.programNames);
            programLists.add (entry);
        }

        auto vst3 = makeObject();
        set (vst3, "programLists", programLists);
        set (vst3, "latencySamples", component->latencySamples);
        set (vst3, "tailSamples", component->tailSamples);
        // The masks follow the component's bus order, so the first entry normally belongs to the
        // main bus. Their speaker counts can be set against "channels" in the bus lists above.
        set (vst3, "inputArrangements", arrangementTexts (component->inputArrangements));
        set (vst3, "outputArrangements", arrangementTexts (component->outputArrangements));
        set (report, "vst3Component", vst3);
    }

    juce::Array<juce::var> parameters;
    // The flat list is used, so parameters inside groups appear too, in index order.
    for (auto* parameter : processor.getParameters())
        parameters.add (describeParameter (*parameter));
    set (report, "parameterCount", parameters.size());
    set (report, "parameters", parameters);

    return report;
}

juce::var PluginReport::describeParameter (const juce::AudioProcessorParameter& parameter)
{
    auto entry = makeObject();
    set (entry, "index", parameter.getParameterIndex());

    // The base class has no parameter ID, so "id" is present just for parameters of the hosted
    // kind. A reader of the JSON must accept entries without it.
    if (auto* withId = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        set (entry, "id", withId->getParameterID());

    set (entry, "name", parameter.getName (maximumTextLength));
    set (entry, "label", parameter.getLabel());
    // Values are normalised to 0..1; the texts beside them show what the plug-in displays for
    // them.
    set (entry, "defaultValue", parameter.getDefaultValue());
    // Asking for the text of a given value does not move the parameter, so the default can be
    // described while another value is set.
    set (entry, "defaultText", parameter.getText (parameter.getDefaultValue(), maximumTextLength));
    set (entry, "value", parameter.getValue());
    set (entry, "text", parameter.getText (parameter.getValue(), maximumTextLength));
    set (entry, "numSteps", parameter.getNumSteps());
    set (entry, "discrete", parameter.isDiscrete());
    set (entry, "boolean", parameter.isBoolean());
    set (entry, "automatable", parameter.isAutomatable());
    return entry;
}

// Lists the buses of one direction in index order, where index 0 is the main bus. A direction
// without buses gives an empty array.
juce::var PluginReport::describeBuses (const juce::AudioProcessor& processor, bool isInput)
{
    juce::Array<juce::var> buses;

    for (int index = 0; index < processor.getBusCount (isInput); ++index)
    {
        const auto* bus = processor.getBus (isInput, index);
        // A disabled bus has an empty channel set and so reports 0 channels. The default layout
        // below still tells how wide it would be when enabled.
        const auto& layout = bus->getCurrentLayout();

        auto entry = makeObject();
        set (entry, "name", bus->getName());
        set (entry, "enabled", bus->isEnabled());
        set (entry, "channels", layout.size());
        set (entry, "layout", layout.getDescription());
        set (entry, "speakers", layout.getSpeakerArrangementAsString());
        set (entry, "defaultChannels", bus->getDefaultLayout().size());
        set (entry, "defaultLayout", bus->getDefaultLayout().getDescription());
        buses.add (entry);
    }

    return buses;
}
