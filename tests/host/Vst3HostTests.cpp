// Loads the built VST3 module with JUCE's own VST3 hosting code, as a host would.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>
#include <elf.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include "DynamicSymbols.h"

#include <csignal>
#include <dlfcn.h>
#include <set>

namespace
{
// The path is set by the build and may be a symbolic link. Resolving it gives the real bundle
// directory, in which the module is looked up below.
const juce::File bundle { juce::File (TONVALE_VST3_PATH).getLinkedTarget() };

// Scans the bundle and creates its first plug-in type. The instance stays null when no type is
// found or creation fails, so tests assert on it before use. It is declared last and therefore
// destroyed first, before the format manager it came from.
struct HostedPlugin
{
    juce::AudioPluginFormatManager formats;
    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginInstance> instance;

    HostedPlugin()
    {
        // Asking a hosted plug-in for its editor starts a web-view child; with no display
        // it dies, and the write to its pipe must not kill the test.
        std::signal (SIGPIPE, SIG_IGN);
        // The manager takes ownership of the format, and the types array owns the descriptions
        // found in the scan.
        formats.addFormat (new juce::VST3PluginFormat());
        auto* vst3 = formats.getFormat (0);
        vst3->findAllTypesForFile (types, bundle.getFullPathName());
        if (types.isEmpty())
            return;
        juce::String error;
        instance = formats.createPluginInstance (*types[0], 48000.0, 512, error);
    }
};

} // namespace

TEST (Vst3Host, DescribesOneInstrumentFromKestrandAudio)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    HostedPlugin host;
    // Must be an ASSERT: with an empty list the dereference on the next line would have nothing to
    // point at.
    ASSERT_EQ (host.types.size(), 1);
    const auto& d = *host.types[0];
    EXPECT_EQ (d.name, "Tonvale Sampler");
    EXPECT_EQ (d.manufacturerName, "Kestrand Audio");
    EXPECT_EQ (d.version, "1.0.0");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.category, "Instrument|Sampler");
    EXPECT_EQ (d.numInputChannels, 0);

    ASSERT_NE (host.instance, nullptr);
    // The argument selects the direction: true counts input buses, false output buses.
    EXPECT_EQ (host.instance->getBusCount (true), 0);
    ASSERT_EQ (host.instance->getBusCount (false), 1);
    EXPECT_EQ (host.instance->getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

TEST (Vst3Host, ModuleExportsTheLinuxEntryPoints)
{
    const auto so = bundle.getChildFile ("Contents/x86_64-linux/Tonvale Sampler.so");
    ASSERT_TRUE (so.existsAsFile()) << so.getFullPathName();
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here and not at a
    // later call. RTLD_LOCAL keeps the module's symbols out of the global lookup.
    void* module = dlopen (so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << dlerror();
    for (const char* symbol : { "GetPluginFactory", "ModuleEntry", "ModuleExit" })
        EXPECT_NE (dlsym (module, symbol), nullptr) << symbol;
    dlclose (module);
}

// A host resolves a module's default-visibility symbols in its own global scope first,
// so any function of ours left visible could be replaced by a host's or another
// plug-in's of the same name. And a unique (STB_GNU_UNIQUE) symbol makes glibc keep
// the module mapped after the host's dlclose, for the rest of the process.
TEST (Vst3Host, ModuleShowsNothingButItsEntryPoints)
{
    const auto so = bundle.getChildFile ("Contents/x86_64-linux/Tonvale Sampler.so");
    std::string error;
    const auto symbols = readDynamicSymbols (so.getFullPathName().toStdString(), error);
    ASSERT_FALSE (symbols.empty()) << error;

    // The VST3 entry points, and the web view's entry that JUCE's helper program calls
    // after it has opened the module.
    const std::set<std::string> allowed { "GetPluginFactory", "ModuleEntry", "ModuleExit", "juce_gtkWebkitMain" };
    std::set<std::string> defined, unique;
    for (const auto& symbol : symbols)
    {
        if (symbol.binding == STB_GNU_UNIQUE)
            unique.insert (symbol.name);
        if (symbol.defined)
            defined.insert (symbol.name);
    }
    EXPECT_EQ (defined, allowed) << defined.size() << " defined";
    EXPECT_TRUE (unique.empty()) << unique.size() << " unique, the first: " << *unique.begin();
}

TEST (Vst3Host, ExposesTheParametersInCreationOrder)
{
    // Compared by index, so inserting, moving or renaming a parameter fails here. The count 49
    // used below has to follow the length of this list. The state test relies on Attack being at
    // index 0.
    const char* const displayNames[] = {
        "Attack",
        "Decay",
        "Sustain",
        "Release",
        "Attack Curve",
        "Decay Curve",
        "Release Curve",
        "Envelope On",
        "Mono",
        "Legato",
        "Portamento On",
        "Glide",
        "Fine Tune",
        "Root Shift",
        "Auto Trim",
        "Sample Start",
        "Sample End",
        "Fade In",
        "Fade Out",
        "Output",
        "Reverb On",
        "Reverb Size",
        "Reverb Amount",
        "Delay On",
        "Delay Sync",
        "Delay Division",
        "Delay Time",
        "Ping-Pong",
        "Delay Feedback",
        "Delay Amount",
        "Ping-Pong Spread",
        "Saturation On",
        "Saturation Drive",
        "Saturation Match",
        "Saturation Mode",
        "Effect Order",
        "Reverb Low Cut",
        "Reverb High Cut",
        "Filter On",
        "Filter Low Cut",
        "Filter High Cut",
        "Filter Low Cut Slope",
        "Filter High Cut Slope",
        "Filter Mid Freq",
        "Filter Mid Gain",
        "Filter Mid Width",
        "Auto Tune",
        "Root In Octave 4",
        "Standard Octave Names"
    };
    HostedPlugin host;
    ASSERT_NE (host.instance, nullptr);
    const auto& params = host.instance->getParameters();
    // Guards the indexing below; more than 49 is fine, since the wrapper adds its own at the end.
    ASSERT_GE (params.size(), 49);
    std::set<juce::String> vst3Ids;
    for (int i = 0; i < 49; ++i)
    {
        EXPECT_EQ (params[i]->getName (100), juce::String (displayNames[i])) << i;
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[i]);
        ASSERT_NE (hosted, nullptr);
        // insert reports false in second when the id is already in the set, so two parameters
        // sharing an id are caught at the later one.
        EXPECT_TRUE (vst3Ids.insert (hosted->getParameterID()).second) << "VST3 id shared: " << displayNames[i];
    }

    // After ours come only what JUCE's VST3 wrapper adds for every plug-in: the
    // bypass switch and the hidden parameters that carry MIDI controllers.
    for (int i = 49; i < params.size(); ++i)
    {
        const auto name = params[i]->getName (100);
        EXPECT_TRUE (name == "Bypass" || name.startsWith ("MIDI CC ")) << name;
    }
    EXPECT_TRUE (host.instance->acceptsMidi());
    EXPECT_DOUBLE_EQ (host.instance->getTailLengthSeconds(), 4.0);
}

namespace
{
// Writes a 48 kHz stereo float WAV file holding the given frames on both channels.
juce::File writeFloatWav (const juce::File& file, const std::vector<float>& frames)
{
    // FileOutputStream appends to a file that exists, so an old one has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // At 32 bits JUCE's WAV writer stores floats, which lets values beyond full scale, NaN and
    // infinity reach the file unchanged. The writer takes over the stream and completes the file
    // when it is destroyed on return.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 32, {}, 0));
    juce::AudioBuffer<float> buffer (2, (int) frames.size());
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, frames.data(), (int) frames.size());
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

// Puts a sample path into a hosted instance's state, as a host restoring a project would.
void restoreWithSamplePath (juce::AudioPluginInstance& p, const juce::File& sample, float volume)
{
    juce::MemoryBlock hostState;
    p.getStateInformation (hostState);
    auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    ASSERT_NE (head, nullptr);
    auto* component = head->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);

    juce::MemoryBlock ours;
    ASSERT_TRUE (ours.fromBase64Encoding (component->getAllSubText()));
    auto xml = juce::AudioProcessor::getXmlFromBinary (ours.getData(), (int) ours.getSize());
    ASSERT_NE (xml, nullptr);
    ASSERT_TRUE (xml->hasTagName ("PARAMETERS"));
    xml->setAttribute ("samplePath", sample.getFullPathName());
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "volume")
            param->setAttribute ("value", volume);

    ours.reset();
    juce::AudioProcessor::copyXmlToBinary (*xml, ours);
    // The old text has to be removed first, or the new base64 would be added after it and the two
    // would be read as one.
    component->deleteAllTextElements();
    component->addTextElement (ours.toBase64Encoding());
    hostState.reset();
    juce::AudioProcessor::copyXmlToBinary (*head, hostState);
    p.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

// Plays note 60 for a second and returns the largest magnitude and whether anything was not finite.
std::pair<float, bool> playNote (juce::AudioPluginInstance& p)
{
    p.setPlayConfigDetails (0, 2, 48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
    float peak = 0.0f;
    bool allFinite = true;
    for (int block = 0; block < 90; ++block)
    {
        p.processBlock (buffer, midi);
        midi.clear();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                const float s = buffer.getSample (ch, i);
                // Once false it stays false. Non-finite samples are kept out of the peak, so the
                // peak still describes the rest of the signal.
                allFinite = allFinite && std::isfinite (s);
                if (std::isfinite (s))
                    peak = std::max (peak, std::abs (s));
            }
    }
    p.releaseResources();
    return { peak, allFinite };
}
} // namespace

// The demo pluck (written to a file at build time), reaching the hosted instance as a
// host restoring a project would give it a sample: played from MIDI, it must sound,
// and its state must travel.
TEST (Vst3Host, PlaysASampleFromMidiAndRoundTripsItsState)
{
    const juce::File file (TONVALE_DEMO_WAV);
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();

    HostedPlugin host;
    ASSERT_NE (host.instance, nullptr);
    auto& p = *host.instance;
    restoreWithSamplePath (p, file, 0.8f);
    const auto [peak, finite] = playNote (p);
    EXPECT_TRUE (finite);
    EXPECT_GT (peak, 0.1f) << "the note must be heard";

    auto* attack = p.getParameters()[0];
    attack->setValueNotifyingHost (0.8f);
    juce::MemoryBlock state;
    p.getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    HostedPlugin other;
    ASSERT_NE (other.instance, nullptr);
    other.instance->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (other.instance->getParameters()[0]->getValue(), 0.8f, 1.0e-5f);
}

// VST3 validators fail a module whose program list holds a program without a name.
// JUCE's host lists a plug-in's programs only when there are several, so the module's
// own program list is read here.
TEST (Vst3Host, TheOneProgramHasAName)
{
    HostedPlugin host;
    ASSERT_NE (host.instance, nullptr);

    struct Visitor final : juce::ExtensionsVisitor
    {
        Steinberg::Vst::IComponent* component = nullptr;
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
    } visitor;
    host.instance->getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);

    Steinberg::Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ (visitor.component->queryInterface (Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**> (&units)),
               Steinberg::kResultOk);
    ASSERT_EQ (units->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultOk);
    ASSERT_EQ (list.programCount, 1);
    Steinberg::Vst::String128 name {};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    units->release();
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))),
               "Default");
}

TEST (Vst3Host, ThePlugInClampsItsOutputToFullScale)
{
    // createTempFile only picks an unused name; the directory is made by the next call.
    const auto dir = juce::File::createTempFile ("tonvale-host");
    dir.createDirectory();
    // A full-scale square: at output 1 (gain 1.25) the standalone would reach 1.25.
    std::vector<float> square (48000);
    // Fifty frames up and fifty down make a 480 Hz square, with long flat stretches at full level
    // for the peak to be read from.
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = ((i / 50) % 2 == 0) ? 1.0f : -1.0f;
    const auto file = writeFloatWav (dir.getChildFile ("square.wav"), square);

    HostedPlugin host;
    ASSERT_NE (host.instance, nullptr);
    restoreWithSamplePath (*host.instance, file, 1.0f);
    const auto [peak, finite] = playNote (*host.instance);
    EXPECT_TRUE (finite);
    // Equality checks both sides: a silent or quieter note would fall short of 1, and an unclamped
    // one would reach past it.
    EXPECT_FLOAT_EQ (peak, 1.0f) << "the square must sound, and be clamped to full scale";
    dir.deleteRecursively();
}

TEST (Vst3Host, ThePlugInTurnsNonFiniteDecodedSamplesIntoSilence)
{
    const auto dir = juce::File::createTempFile ("tonvale-host");
    dir.createDirectory();
    std::vector<float> poisoned (48000, 0.5f);
    // Every seventh frame is replaced, and since 7 leaves 1 when divided by 3 the kinds take
    // turns: frame 0 is NaN, 7 is +infinity, 14 is -infinity, 21 is NaN again.
    for (size_t i = 0; i < poisoned.size(); i += 7)
        poisoned[i] = (i % 3 == 0) ? std::numeric_limits<float>::quiet_NaN()
                                   : (i % 3 == 1 ? std::numeric_limits<float>::infinity()
                                                 : -std::numeric_limits<float>::infinity());
    const auto file = writeFloatWav (dir.getChildFile ("poisoned.wav"), poisoned);

    HostedPlugin host;
    ASSERT_NE (host.instance, nullptr);
    restoreWithSamplePath (*host.instance, file, 0.8f);
    const auto [peak, finite] = playNote (*host.instance);
    EXPECT_TRUE (finite);
    // Refusing the whole file would also give finite output, namely silence. This bound, well
    // below the 0.5 of the good frames, tells the two apart.
    EXPECT_GT (peak, 0.1f) << "the finite part of the sample still plays";
    EXPECT_LE (peak, 1.0f);
    dir.deleteRecursively();
}

namespace
{
// Whether the process has the module mapped; RTLD_NOLOAD never loads it.
bool moduleIsLoaded()
{
    const auto so = bundle.getChildFile ("Contents/x86_64-linux/Tonvale Sampler.so");
    void* handle = dlopen (so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose (handle);
    return handle != nullptr;
}
} // namespace

// A host that closes its last instance releases the module, and one that opens it again
// later (a plug-in scan, then a project) must get a working, freshly loaded module.
TEST (Vst3Host, UnloadsWithItsLastInstanceAndLoadsAgain)
{
    const juce::File file (TONVALE_DEMO_WAV);
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    ASSERT_FALSE (moduleIsLoaded());
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE ("load " + std::to_string (round));
        {
            HostedPlugin host;
            ASSERT_NE (host.instance, nullptr);
            EXPECT_TRUE (moduleIsLoaded());
            restoreWithSamplePath (*host.instance, file, 0.8f);
            const auto [peak, finite] = playNote (*host.instance);
            EXPECT_TRUE (finite);
            EXPECT_GT (peak, 0.1f) << "the note must be heard";
        }
        EXPECT_FALSE (moduleIsLoaded()) << "the module stays mapped after its last instance has gone";
    }
}
