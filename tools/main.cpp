// morvane-host: a headless VST3 host for checking a plug-in bundle from the command line.
// Loads the bundle through JUCE's VST3 hosting (as a DAW does), then prints what the host sees,
// renders audio through it or saves its state. Needs no display.

#include "tools/host/EditorSnapshot.h"
#include "tools/host/OfflineRenderer.h"
#include "tools/host/PluginHost.h"
#include "tools/host/PluginReport.h"
#include "tools/host/SignalGenerator.h"
#include "tools/host/WavFile.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <map>
#include <vector>

namespace
{
// Exit code 1 stands for a command line that cannot be used, which includes an --in file that
// cannot be read. Exit code 2 stands for failures while working with the plug-in or writing
// results.
constexpr int exitUsage = 1;
constexpr int exitFailure = 2;

constexpr double defaultSampleRate = 48000.0;
constexpr int defaultBlockSize = 512;
// Used by render and snapshot. The info command starts from the plug-in's own input width instead.
constexpr int defaultInputChannels = 2;
constexpr double defaultSeconds = 2.0;
constexpr int defaultMessageLoopMs = 2;

const char* const helpText = R"(morvane-host: a headless VST3 host (no display needed)

usage:
  morvane-host info <bundle.vst3> [options]
      Prints the plug-in's identity, buses, latency, tail, programs and every parameter
      (index, id, name, default value and text, current value and text, steps, automatable)
      as JSON. The instance is prepared first, so the latency is the one reported after
      preparation.
        --inputs N, --outputs N   main bus widths to ask for first (default: the plug-in's)
        --rate HZ                 sample rate (default 48000)
        --block N                 block size (default 512)
        --load-state FILE         restore a saved state before reporting
        --no-prepare              report without preparing

  morvane-host render <bundle.vst3> --out OUT.wav [options]
      Renders a WAV file or a generated signal through the plug-in and writes the main output
      as a 32-bit float WAV. Prints a JSON summary (layout accepted, channels, latency, peak).
        --in FILE.wav             input file (its rate is the default rate)
        --signal KIND             impulse | sine | noise | silence | pluck (default impulse);
                                  pluck is a plucked-string phrase of two seconds
        --frequency HZ            sine frequency (default 1000)
        --seed N                  noise seed (default 1)
        --amplitude A             signal amplitude, linear (default 0.5)
        --seconds S | --samples N length (default: the input file's, else 2 s)
        --rate HZ                 sample rate (default: the input file's, else 48000)
        --block N                 block size (default 512)
        --inputs N, --outputs N   main bus widths (named layouts where they exist: 1 mono,
                                  2 stereo, 6 5.1, 8 7.1, 12 7.1.4, 16 9.1.6 ...; discrete
                                  otherwise; 0 inputs disables the input bus). Default: 2 in,
                                  the plug-in's own output width
        --tempo BPM               play-head tempo (default 120)
        --position SAMPLES        play-head start position (default 0)
        --stopped                 the transport is stopped (default: playing)
        --set "NAME=VALUE"        set a parameter by display name to a normalised value
        --set-text "NAME=TEXT"    set a parameter through the plug-in's text conversion
        --state-attribute "NAME=VALUE"
                                  set an attribute of the plug-in's own XML state (a JUCE
                                  plug-in's settings that are not parameters, such as Morvane's
                                  configOutputFormat) and restore it
                                  (all three repeatable, applied in order after --load-state)
        --message-loop-ms MS      host message loop time between blocks (default 2); a
                                  JUCE plug-in runs its own timers on its own thread
        --load-state FILE         restore a saved state before rendering
        --save-state FILE         save the state after rendering

  morvane-host snapshot <bundle.vst3> --out OUT.png [options]
      Opens the plug-in's editor through its VST3 view and writes what it shows as a PNG.
      Needs a display: run it under xvfb-run -a. The render options above apply: with
      --seconds (or --samples, --in) the signal is rendered while the editor is open, so
      that levels and moving objects show; without them nothing is rendered.
        --load-state FILE, --set ..., --set-text ...   as for render, before the editor opens
        --settle-ms MS            message loop time before the picture (default 500)

  morvane-host save-state <bundle.vst3> <STATE_FILE> [--load-state FILE] [--set ...] [--set-text ...]
                          [--state-attribute ...]
      Writes the instance's state blob (getStateInformation) after the optional changes.

  morvane-host --help
)";

// Command-line words after the command: positional arguments and "--name value" options
// (flags take no value; repeatable options keep every value in order).
class Arguments
{
public:
    // Sorts the words into positionals, flags and options without knowing which options exist;
    // checkOptions() does that later. On a missing value it sets `error` and stops, so the object
    // is then incomplete and must not be used. For example, "a.vst3 --stopped --rate 44100" gives
    // one positional, one flag and one option.
    Arguments (const juce::StringArray& words, const juce::StringArray& flagNames, juce::String& error)
    {
        for (int i = 0; i < words.size(); ++i)
        {
            const auto& word = words[i];

            // A single dash does not start an option, so "-5" by itself would be a positional.
            if (! word.startsWith ("--"))
            {
                positionals.add (word);
                continue;
            }

            if (flagNames.contains (word))
            {
                flags.add (word);
                continue;
            }

            if (i + 1 >= words.size())
            {
                error = word + " needs a value";
                return;
            }

            // The increment skips the value in the loop. The value is taken whatever it looks
            // like, so a negative number or even a word starting with "--" can be one.
            options.push_back ({ word, words[++i] });
        }
    }

    juce::StringArray positionals;

    bool hasFlag (const juce::String& name) const { return flags.contains (name); }

    bool has (const juce::String& name) const { return ! all (name).isEmpty(); }

    // The last occurrence wins: "--rate 44100 --rate 48000" gives 48000. This lets a caller append
    // an override to a fixed command line.
    juce::String get (const juce::String& name, const juce::String& fallback = {}) const
    {
        const auto values = all (name);
        return values.isEmpty() ? fallback : values[values.size() - 1];
    }

    juce::StringArray all (const juce::String& name) const
    {
        juce::StringArray values;
        for (const auto& [option, value] : options)
            if (option == name)
                values.add (value);
        return values;
    }

    // One list for all options keeps their order across different names, which
    // applyStateAndParameters() needs to mix --set, --set-text and --state-attribute as typed.
    std::vector<std::pair<juce::String, juce::String>> options;

private:
    juce::StringArray flags;
};

// The list is shared by all commands, so an option that a command does not read, such as --tempo
// with info, is accepted and has no effect. A new option must be added here or checkOptions()
// refuses it.
const juce::StringArray knownOptions { "--inputs",   "--outputs",   "--rate",      "--block",    "--load-state",
                                       "--in",       "--signal",    "--frequency", "--seed",     "--amplitude",
                                       "--seconds",  "--samples",   "--tempo",     "--position", "--set",
                                       "--set-text", "--state-attribute", "--message-loop-ms", "--save-state", "--out",
                                       "--settle-ms" };
// The parser needs this list to tell flags from options: a flag missing here would swallow the
// next word as its value.
const juce::StringArray knownFlags { "--stopped", "--no-prepare" };

// Returns the code so that callers can report and leave in one statement. Messages go to the error
// stream, which keeps standard output pure JSON for scripts.
int fail (const juce::String& message, int code = exitFailure)
{
    std::cerr << "morvane-host: " << message << std::endl;
    return code;
}

void printJson (const juce::var& value)
{
    std::cout << juce::JSON::toString (value).toStdString() << std::endl;
}

// Relative paths are resolved against the working directory, as a shell user expects; an absolute
// path is taken as it is.
juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Both bounds are inclusive.
struct NumericOption
{
    const char* name;
    double minimum, maximum;
};

// Stands for "no upper limit"; checkOptions() compares with it to word the message as "from 0 up".
constexpr double unbounded = std::numeric_limits<double>::max();

// Options that take a number, with the range each accepts.
const NumericOption numericOptions[] = {
    { "--inputs", 0, 64 },          { "--outputs", 1, 64 },       { "--rate", 1000, 768000 },
    { "--block", 1, 65536 },        { "--frequency", 0, unbounded }, { "--seed", 0, unbounded },
    { "--amplitude", 0, unbounded }, { "--seconds", 0, 3600 },    { "--samples", 0, std::numeric_limits<int>::max() },
    { "--tempo", 1, 1000 },         { "--position", 0, unbounded }, { "--message-loop-ms", 0, 1000 },
    { "--settle-ms", 0, 60000 },
};

// The option's number (checked by checkOptions), or the fallback when it is not given.
double number (const Arguments& args, const juce::String& name, double fallback)
{
    // Callers that need an integer cast the result, which drops any fraction: 512.7 becomes 512.
    // The range check has already run, so block sizes and channel counts fit an int.
    return args.has (name) ? args.get (name).getDoubleValue() : fallback;
}

// Applies --load-state, then every --set and --set-text in command-line order.
bool applyStateAndParameters (HostedPlugin& plugin, const Arguments& args, juce::String& error)
{
    // The state goes first, because restoring it afterwards would overwrite the individual
    // changes.
    if (args.has ("--load-state") && ! plugin.loadState (fileFromArgument (args.get ("--load-state")), error))
        return false;

    // Order matters between the three options too: a later assignment to the same parameter
    // replaces an earlier one. The first failure stops the loop and leaves the earlier changes in
    // place, and callers then give up on the instance.
    for (const auto& [option, assignment] : args.options)
    {
        if (option != "--set" && option != "--set-text" && option != "--state-attribute")
            continue;

        // The split is at the first "=", so "Name=a=b" sets "Name" to "a=b". A parameter whose
        // display name contains "=" cannot be addressed this way.
        const auto name = assignment.upToFirstOccurrenceOf ("=", false, false);
        const auto value = assignment.fromFirstOccurrenceOf ("=", false, false);

        // Only the name must be non-empty. "NAME=" is valid and passes an empty text, which --set
        // reads as 0.
        if (! assignment.contains ("=") || name.isEmpty())
        {
            error = option + " needs NAME=VALUE, not \"" + assignment + "\"";
            return false;
        }

        // Handled apart from the parameters because setStateAttribute() supplies its own reason,
        // while the code below knows just one: an unknown name.
        if (option == "--state-attribute")
        {
            if (! plugin.setStateAttribute (name, value, error))
                return false;
            continue;
        }

        const auto found = option == "--set" ? plugin.setParameterValue (name, value.getFloatValue())
                                             : plugin.setParameterText (name, value);
        if (! found)
        {
            error = "the plug-in has no parameter named \"" + name + "\"";
            return false;
        }
    }

    return true;
}

// Starts as accepted, so a layout that was not asked for counts as being in force. `requested`
// tells the two cases apart.
struct LayoutRequest
{
    bool requested = false;
    bool accepted = true;
};

// Must be called before prepare(), since a layout can be negotiated only while the plug-in is
// unprepared. A refusal is reported but is not an error: the caller goes on with the layout the
// plug-in keeps.
LayoutRequest applyLayout (HostedPlugin& plugin, const Arguments& args, int defaultInputs)
{
    LayoutRequest result;
    // With no option given and the wanted input width already in place, the plug-in is left alone.
    if (! args.has ("--inputs") && ! args.has ("--outputs") && defaultInputs == plugin.getNumInputChannels())
        return result;

    // A side that was not given is filled in, because both are requested together. For render,
    // "--outputs 12" alone asks for 2 in and 12 out.
    const auto inputs = args.get ("--inputs", juce::String (defaultInputs)).getIntValue();
    const auto outputs = args.get ("--outputs", juce::String (plugin.getNumOutputChannels())).getIntValue();

    result.requested = true;
    result.accepted = plugin.setChannelCounts (inputs, outputs);

    // The counts are read again from the plug-in, so the message shows what is really in force.
    if (! result.accepted)
        std::cerr << "morvane-host: the plug-in refused " << inputs << " in / " << outputs
                  << " out; it keeps " << plugin.getNumInputChannels() << " / " << plugin.getNumOutputChannels()
                  << std::endl;

    return result;
}

// Rate and block size are just the values for creating the instance; processing still needs
// prepare().
std::unique_ptr<HostedPlugin> loadPlugin (PluginHost& host, const juce::String& bundlePath, double sampleRate,
                                          int blockSize, juce::String& error)
{
    return host.createInstance (fileFromArgument (bundlePath), sampleRate, blockSize, error);
}

int runInfo (PluginHost& host, const Arguments& args)
{
    if (args.positionals.size() != 1)
        return fail ("info needs one bundle path", exitUsage);

    juce::String error;
    const auto sampleRate = number (args, "--rate", defaultSampleRate);
    const auto blockSize = (int) number (args, "--block", defaultBlockSize);

    auto plugin = loadPlugin (host, args.positionals[0], sampleRate, blockSize, error);
    if (plugin == nullptr)
        return fail (error);

    // Passing the plug-in's own input width as the default means that, without width options,
    // nothing is requested.
    const auto layout = applyLayout (*plugin, args, plugin->getNumInputChannels());

    if (! applyStateAndParameters (*plugin, args, error))
        return fail (error);

    // Preparation follows the layout, state and parameters, so the report describes the plug-in as
    // activated with them. With --no-prepare the latency is whatever the instance knows so far.
    if (! args.hasFlag ("--no-prepare") && ! plugin->prepare (sampleRate, blockSize))
        return fail ("cannot prepare: " + plugin->getLastError());

    auto report = PluginReport::describe (*plugin);
    // The key appears just when a layout was asked for, unlike in the render summary, which has it
    // in each case.
    if (layout.requested)
        report.getDynamicObject()->setProperty ("layoutAccepted", layout.accepted);

    printJson (report);
    return 0;
}

// The rate goes with the audio because the plug-in must be created and prepared at the same one.
// Its default serves a snapshot that renders nothing.
struct RenderInput
{
    juce::AudioBuffer<float> audio;
    double sampleRate = defaultSampleRate;
};

// Settles the sample rate and length and then fills the audio from a file or a generated signal.
// It needs no plug-in and runs before one is loaded, because the rate it finds is used to create
// the instance.
bool makeRenderInput (const Arguments& args, int numChannels, RenderInput& input, juce::String& error)
{
    double fileRate = 0.0;
    std::optional<WavFile::Contents> file;

    if (args.has ("--in"))
    {
        // Each of the two names a source for the same channels, so neither could take precedence
        // without surprise.
        if (args.has ("--signal"))
        {
            error = "--in and --signal exclude each other";
            return false;
        }

        file = WavFile::read (fileFromArgument (args.get ("--in")), error);
        if (! file.has_value())
            return false;
        fileRate = file->sampleRate;
    }

    // An explicit rate wins over the file's, and that over the default. The file's samples are not
    // resampled: a different --rate just plays them at that rate.
    input.sampleRate = number (args, "--rate", fileRate > 0.0 ? fileRate : defaultSampleRate);
    // The default length keeps the file's duration in seconds: 44100 samples at 44100 Hz with
    // --rate 48000 give 48000 samples, the last 3900 of them silent.
    const auto seconds = number (args, "--seconds", file.has_value() ? file->audio.getNumSamples() / fileRate : defaultSeconds);
    // An explicit --samples wins over --seconds. The value stays a double until the limit is
    // checked, because options within their ranges can still exceed an int: 3600 s at 768000 Hz is
    // 2764800000 samples, above 2147483647.
    const auto samples = std::round (number (args, "--samples", seconds * input.sampleRate));

    if (samples > std::numeric_limits<int>::max())
    {
        error = "the render is too long";
        return false;
    }

    const auto numSamples = (int) samples;

    if (file.has_value())
    {
        input.audio.setSize (numChannels, numSamples);
        // Clearing gives silence in channels the file lacks and after its end, for instance to
        // hear a reverb ring out with a longer --seconds.
        input.audio.clear();
        // A render shorter than the file takes just its beginning.
        const auto copied = juce::jmin (numSamples, file->audio.getNumSamples());
        for (int channel = 0; channel < juce::jmin (numChannels, file->audio.getNumChannels()); ++channel)
            input.audio.copyFrom (channel, 0, file->audio, channel, 0, copied);
        return true;
    }

    SignalGenerator::Settings signal;
    // The fallback is the name of the default kind, so the default signal is defined in one place,
    // SignalGenerator::Settings. The same holds for the values below.
    const auto kind = SignalGenerator::kindFromName (args.get ("--signal", SignalGenerator::nameOf (signal.kind)));
    if (! kind.has_value())
    {
        error = "unknown signal \"" + args.get ("--signal") + "\" (impulse, sine, noise, silence, pluck)";
        return false;
    }

    signal.kind = *kind;
    signal.frequencyHz = number (args, "--frequency", signal.frequencyHz);
    signal.amplitude = (float) number (args, "--amplitude", signal.amplitude);
    signal.seed = (juce::int64) number (args, "--seed", (double) signal.seed);
    input.audio = SignalGenerator::generate (signal, numChannels, numSamples, input.sampleRate);
    return true;
}

// Scans the output once and puts the measurements beside the layout and rate used. The channel
// counts come from the plug-in, so after a refused layout they show the real widths and not the
// requested ones.
juce::var summarise (const HostedPlugin& plugin, const LayoutRequest& layout, const juce::AudioBuffer<float>& output,
                     double sampleRate, int blockSize, const juce::File& outFile)
{
    // `finite` turns false at the first NaN or infinity and stays so, while `peak` skips such
    // samples and remains a usable number. The samples 0.25, infinity, -0.5 give finite = false
    // and peak = 0.5.
    bool finite = true;
    float peak = 0.0f;
    for (int channel = 0; channel < output.getNumChannels(); ++channel)
    {
        const auto* samples = output.getReadPointer (channel);
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            finite = finite && std::isfinite (samples[i]);
            peak = std::isfinite (samples[i]) ? juce::jmax (peak, std::abs (samples[i])) : peak;
        }
    }

    auto summary = juce::var (new juce::DynamicObject());
    // The plain pointer is valid as long as `summary` holds its reference to the object.
    auto* object = summary.getDynamicObject();
    object->setProperty ("layoutAccepted", layout.accepted);
    object->setProperty ("inputChannels", plugin.getNumInputChannels());
    object->setProperty ("outputChannels", plugin.getNumOutputChannels());
    object->setProperty ("sampleRate", sampleRate);
    object->setProperty ("blockSize", blockSize);
    object->setProperty ("samples", output.getNumSamples());
    object->setProperty ("latencySamples", plugin.getInstance().getLatencySamples());
    object->setProperty ("peak", peak);
    object->setProperty ("finite", finite);
    object->setProperty ("out", outFile.getFullPathName());
    return summary;
}

// The transport the render options describe: tempo, start position, playing or stopped.
void setUpPlayHead (HostPlayHead& playHead, const Arguments& args, double sampleRate)
{
    playHead.setSampleRate (sampleRate);
    // The fallback is the play head's own tempo, so no second default has to be kept in step.
    playHead.setTempo (number (args, "--tempo", playHead.getTempo()));
    playHead.setPositionSamples ((juce::int64) number (args, "--position", 0));
    playHead.setPlaying (! args.hasFlag ("--stopped"));
}

// Checks the command line and builds the input before loading the plug-in, so mistakes there are
// reported quickly. Then the order is fixed: layout, state and parameters, prepare, render,
// release, write.
int runRender (PluginHost& host, const Arguments& args)
{
    if (args.positionals.size() != 1)
        return fail ("render needs one bundle path", exitUsage);
    if (! args.has ("--out"))
        return fail ("render needs --out FILE.wav", exitUsage);

    juce::String error;
    const auto blockSize = (int) number (args, "--block", defaultBlockSize);
    const auto inputs = (int) number (args, "--inputs", defaultInputChannels);

    RenderInput input;
    // At least one channel is made even for --inputs 0. When the plug-in accepts that layout, the
    // renderer copies none of it and uses just its length.
    if (! makeRenderInput (args, juce::jmax (1, inputs), input, error))
        return fail (error, exitUsage);

    auto plugin = loadPlugin (host, args.positionals[0], input.sampleRate, blockSize, error);
    if (plugin == nullptr)
        return fail (error);

    // After a refusal the input may be wider or narrower than the plug-in's bus; the renderer
    // ignores the surplus and leaves the rest silent.
    const auto layout = applyLayout (*plugin, args, inputs);

    if (! applyStateAndParameters (*plugin, args, error))
        return fail (error);

    if (! plugin->prepare (input.sampleRate, blockSize))
        return fail ("cannot prepare: " + plugin->getLastError());

    HostPlayHead playHead;
    setUpPlayHead (playHead, args, input.sampleRate);

    // The block size is the one given to prepare(), which is the largest the plug-in may receive.
    const auto output = OfflineRenderer::render (*plugin, input.audio, playHead,
                                                 { blockSize, (int) number (args, "--message-loop-ms", defaultMessageLoopMs) });
    plugin->release();

    const auto outFile = fileFromArgument (args.get ("--out"));
    if (! WavFile::write (outFile, output, input.sampleRate, error))
        return fail (error);

    // Saved after rendering, so the blob includes whatever the plug-in changed in its state during
    // processing.
    if (args.has ("--save-state") && ! plugin->saveState (fileFromArgument (args.get ("--save-state")), error))
        return fail (error);

    // Printed last: a summary on standard output means that the WAV file and any requested state
    // were written.
    printJson (summarise (*plugin, layout, output, input.sampleRate, blockSize, outFile));
    return 0;
}

int runSnapshot (PluginHost& host, const Arguments& args)
{
    if (args.positionals.size() != 1)
        return fail ("snapshot needs one bundle path", exitUsage);
    if (! args.has ("--out"))
        return fail ("snapshot needs --out FILE.png", exitUsage);

    juce::String error;
    const auto blockSize = (int) number (args, "--block", defaultBlockSize);
    const auto inputs = (int) number (args, "--inputs", defaultInputChannels);
    // These options all give the render a length. --signal alone does not, so it leaves the editor
    // without audio.
    const auto renders = args.has ("--seconds") || args.has ("--samples") || args.has ("--in");

    RenderInput input;
    if (renders && ! makeRenderInput (args, juce::jmax (1, inputs), input, error))
        return fail (error, exitUsage);
    // Without a render makeRenderInput() has not run, so --rate must be read here. After a render
    // setup it yields the same rate again.
    input.sampleRate = number (args, "--rate", input.sampleRate);

    auto plugin = loadPlugin (host, args.positionals[0], input.sampleRate, blockSize, error);
    if (plugin == nullptr)
        return fail (error);

    // The result is not kept: a refusal is still printed, but the snapshot's summary has no entry
    // for it.
    applyLayout (*plugin, args, inputs);

    if (! applyStateAndParameters (*plugin, args, error))
        return fail (error);

    if (! plugin->prepare (input.sampleRate, blockSize))
        return fail ("cannot prepare: " + plugin->getLastError());

    HostPlayHead playHead;
    setUpPlayHead (playHead, args, input.sampleRate);

    EditorSnapshot::Settings settings;
    settings.settleMs = (int) number (args, "--settle-ms", settings.settleMs);
    // The callback captures local variables by reference, which works because capture() is called
    // in this same scope and they outlive it. The rendered audio is discarded; what counts is what
    // the editor shows meanwhile.
    if (renders)
        settings.whileOpen = [&] {
            OfflineRenderer::render (*plugin, input.audio, playHead,
                                     { blockSize, (int) number (args, "--message-loop-ms", defaultMessageLoopMs) });
        };

    // The plug-in is released before the result is examined, so success and failure take the same
    // way out.
    const auto image = EditorSnapshot::capture (*plugin, settings, error);
    plugin->release();
    if (! image.has_value())
        return fail (error);

    const auto outFile = fileFromArgument (args.get ("--out"));
    if (! EditorSnapshot::writePng (*image, outFile, error))
        return fail (error);

    auto summary = juce::var (new juce::DynamicObject());
    summary.getDynamicObject()->setProperty ("width", image->getWidth());
    summary.getDynamicObject()->setProperty ("height", image->getHeight());
    summary.getDynamicObject()->setProperty ("out", outFile.getFullPathName());
    printJson (summary);
    return 0;
}

// The instance is never prepared, so the rate and block size are just values for its creation.
// Options that concern layout or rendering have no effect here.
int runSaveState (PluginHost& host, const Arguments& args)
{
    if (args.positionals.size() != 2)
        return fail ("save-state needs a bundle path and a state file", exitUsage);

    juce::String error;
    auto plugin = loadPlugin (host, args.positionals[0], defaultSampleRate, defaultBlockSize, error);
    if (plugin == nullptr)
        return fail (error);

    // The short circuit keeps a failed change from being saved: the state file is not touched
    // unless every option was applied. Either call leaves its reason in `error`.
    if (! applyStateAndParameters (*plugin, args, error) || ! plugin->saveState (fileFromArgument (args.positionals[1]), error))
        return fail (error);

    return 0;
}

// Runs before JUCE is initialised or a plug-in loaded. On failure the reason is in `error`, which
// is what main() looks at.
bool checkOptions (const Arguments& args, juce::String& error)
{
    for (const auto& [option, value] : args.options)
    {
        if (! knownOptions.contains (option))
        {
            error = "unknown option " + option + " (see --help)";
            return false;
        }
    }

    // Only the last value of a repeated option is checked, which is also the one that number()
    // returns.
    for (const auto& option : numericOptions)
    {
        if (! args.has (option.name))
            continue;

        const auto text = args.get (option.name).trim();
        // getDoubleValue() ignores trailing text and would read "48k" as 48, so words with other
        // characters are refused first.
        const auto isNumber = text.isNotEmpty() && text.containsOnly ("0123456789.-+eE");
        // The table decides special cases such as 0: allowed for --inputs, which disables the bus,
        // but refused for --outputs.
        if (! isNumber || text.getDoubleValue() < option.minimum || text.getDoubleValue() > option.maximum)
        {
            error = juce::String (option.name) + " needs a number from " + juce::String (option.minimum)
                  + (option.maximum < unbounded ? " to " + juce::String (option.maximum) : juce::String (" up"))
                  + ", not \"" + text + "\"";
            return false;
        }
    }

    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray words;
    // Starts at 1 to skip the program's name. Decoding as UTF-8 lets parameter names with accents
    // or symbols match.
    for (int i = 1; i < argc; ++i)
        words.add (juce::String::fromUTF8 (argv[i]));

    // Answered before anything is initialised. Asking for help succeeds, while an empty command
    // line prints the same text but returns the usage code, so a script notices it.
    if (words.isEmpty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help")
    {
        std::cout << helpText;
        return words.isEmpty() ? exitUsage : 0;
    }

    // The command is copied out before it is removed, so the parser sees just what follows it.
    const auto command = words[0];
    words.remove (0);

    juce::String error;
    const Arguments args (words, knownFlags, error);
    // Skipped after a parse error, so that the first problem is the one reported.
    if (error.isEmpty())
        checkOptions (args, error);
    if (error.isNotEmpty())
        return fail (error, exitUsage);

    // Declared before the host so that it is destroyed after it: JUCE's message manager must
    // outlive all plug-in objects. The instances are locals of the run functions and are gone even
    // earlier.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    PluginHost host;

    // The ranges allow renders larger than memory, such as 2147483647 samples in 64 channels.
    // Unwinding has already destroyed the plug-in and its buffers when the handler prints its
    // message.
    try
    {
        if (command == "info")
            return runInfo (host, args);
        if (command == "render")
            return runRender (host, args);
        if (command == "snapshot")
            return runSnapshot (host, args);
        if (command == "save-state")
            return runSaveState (host, args);
    }
    catch (const std::bad_alloc&)
    {
        return fail ("out of memory (a shorter render or fewer channels may fit)");
    }

    // Reached when no command matched. Options are checked first, so a line with both a wrong
    // command and a wrong option reports the option.
    return fail ("unknown command \"" + command + "\" (see --help)", exitUsage);
}
