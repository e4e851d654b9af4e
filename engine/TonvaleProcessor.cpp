#include "TonvaleProcessor.h"

#include "PlainValues.h"
#include "sample/SampleFormats.h"
#include "SavedState.h"

#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>

// One raw value per row of parameterTable, at the row's position. The position of an
// id is found while compiling (read<at ("attack")>), so an id that the table lacks
// does not build, and a block's reads are plain relaxed loads.
struct TonvaleProcessor::RawParams
{
    explicit RawParams (juce::AudioProcessorValueTreeState& s)
    {
        for (std::size_t i = 0; i < parameterCount; ++i)
        {
            values[i] = s.getRawParameterValue (parameterTable[i].id);
            jassert (values[i] != nullptr);
        }
    }

    template <std::size_t index>
    float read() const noexcept
    {
        static_assert (index < parameterCount, "no parameter has that id");
        return values[index]->load (std::memory_order_relaxed);
    }

    template <std::size_t index>
    bool on() const noexcept { return readSwitch (read<index>()); }

    template <std::size_t index>
    int whole() const noexcept { return readWhole (read<index>()); }

    std::array<const std::atomic<float>*, parameterCount> values {};
};

struct TonvaleProcessor::RetiredSampleCollector final : juce::Timer
{
    explicit RetiredSampleCollector (SamplerEngine& e) : engine (e) { startTimer (intervalMs); }
    ~RetiredSampleCollector() override { stopTimer(); }
    void timerCallback() override { engine.releaseRetiredSample(); }

    static constexpr int intervalMs = 100;
    SamplerEngine& engine;
};

namespace
{
constexpr std::size_t at (std::string_view id) { return parameterIndex (id); }
} // namespace

// Sanitising is on in every wrapper except the standalone application.
TonvaleProcessor::TonvaleProcessor()
    : TonvaleProcessor (juce::PluginHostType::getPluginLoadedAs() != wrapperType_Standalone)
{
}

TonvaleProcessor::TonvaleProcessor (bool sanitiseAudio)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "PARAMETERS", createParameterLayout()),
      sanitise (sanitiseAudio),
      retiredSampleCollector (std::make_unique<RetiredSampleCollector> (engine)),
      raw (std::make_unique<RawParams> (valueTreeState))
{
    registerSampleFormats (formatManager);
}

// Defined here because RawParams is a complete type only in this file, and destroying raw needs
// the full type.
TonvaleProcessor::~TonvaleProcessor() = default;

const juce::String TonvaleProcessor::getName() const { return "Tonvale Sampler"; }

void TonvaleProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.prepare (sampleRate);
    effects.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    blockEvents.ensureSize (blockEventBytes);
    prepared.store (true, std::memory_order_relaxed);
}

void TonvaleProcessor::releaseResources()
{
    prepared.store (false, std::memory_order_relaxed);
}

double TonvaleProcessor::getTailLengthSeconds() const { return 4.0; }
bool TonvaleProcessor::acceptsMidi() const { return true; }
bool TonvaleProcessor::producesMidi() const { return false; }
bool TonvaleProcessor::hasEditor() const { return true; }
int TonvaleProcessor::getNumPrograms() { return 1; }
int TonvaleProcessor::getCurrentProgram() { return 0; }
void TonvaleProcessor::setCurrentProgram (int) {}
// A host lists the one program by this name; VST3 hosts and validators expect every
// program of a list to have one.
const juce::String TonvaleProcessor::getProgramName (int) { return "Default"; }
void TonvaleProcessor::changeProgramName (int, const juce::String&) {}

// Mono, surround and disabled main outputs are all refused.
bool TonvaleProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

VoiceParams TonvaleProcessor::readVoiceParams() const
{
    const auto& r = *raw;
    VoiceParams v;
    v.attack = r.read<at ("attack")>();
    v.decay = r.read<at ("decay")>();
    v.sustain = r.read<at ("sustain")>();
    v.release = r.read<at ("release")>();
    v.curveA = r.read<at ("curveA")>();
    v.curveD = r.read<at ("curveD")>();
    v.curveR = r.read<at ("curveR")>();
    v.adsrOn = r.on<at ("adsrOn")>();
    v.mono = r.on<at ("mono")>();
    v.legato = r.on<at ("legato")>();
    v.glideOn = r.on<at ("glideOn")>();
    v.glide = r.read<at ("glide")>();
    v.fine = r.read<at ("fine")>();
    v.rootShift = r.read<at ("rootShift")>();
    v.sampleStart = r.read<at ("sampleStart")>();
    v.sampleEnd = std::max (r.read<at ("sampleEnd")>(), v.sampleStart + 0.005f);
    v.fadeIn = r.read<at ("fadeIn")>();
    v.fadeOut = r.read<at ("fadeOut")>();
    v.foldRoot = r.on<at ("foldRoot")>();
    v.autoTune = r.on<at ("autoTune")>();
    return v;
}

FxParams TonvaleProcessor::readFxParams() const
{
    const auto& r = *raw;
    FxParams f;
    f.dlyOn = r.on<at ("dlyOn")>();
    f.dlyPing = r.on<at ("dlyPing")>();
    f.delaySeconds = r.on<at ("dlySync")>() ? syncedDelaySeconds (r.read<at ("dlyDiv")>(), getTempoInUse())
                                            : r.read<at ("dlyMs")>() / 1000.0f;
    f.dlyFb = r.read<at ("dlyFb")>();
    f.dlyAmt = r.read<at ("dlyAmt")>();
    f.dlySpread = r.read<at ("dlySpread")>();
    f.revOn = r.on<at ("revOn")>();
    f.revRoom = r.read<at ("revRoom")>();
    f.revAmt = r.read<at ("revAmt")>();
    f.satOn = r.on<at ("satOn")>();
    f.satDrive = r.read<at ("satDrive")>();
    f.satMatch = r.on<at ("satMatch")>();
    f.satMode = r.whole<at ("satMode")>();
    f.revLo = r.read<at ("revLo")>();
    f.revHi = r.read<at ("revHi")>();
    f.fltOn = r.on<at ("fltOn")>();
    f.fltHp = r.read<at ("fltHp")>();
    f.fltLp = r.read<at ("fltLp")>();
    f.fltHpS = r.whole<at ("fltHpS")>();
    f.fltLpS = r.whole<at ("fltLpS")>();
    f.fltMF = r.read<at ("fltMF")>();
    f.fltMG = r.read<at ("fltMG")>();
    f.fltMQ = r.read<at ("fltMQ")>();
    f.fxOrder = r.whole<at ("fxOrder")>();
    return f;
}

void TonvaleProcessor::takeHostTempo()
{
    auto* head = getPlayHead();
    if (head == nullptr)
        return;
    const auto position = head->getPosition();
    if (! position.hasValue())
        return;
    const auto tempo = position->getBpm();
    if (tempo.hasValue() && *tempo > 20.0 && *tempo < 400.0)
    {
        bpm.store (*tempo, std::memory_order_relaxed);
        hostBpm.store (static_cast<float> (*tempo));
    }
}

void TonvaleProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    buffer.clear();

    // Only channel messages go on: the engine acts on nothing longer, and turning a
    // long system-exclusive message into a juce::MidiMessage would allocate here. The
    // copy's storage is reserved in prepareToPlay, and the page's notes join it.
    blockEvents.clear();
    for (const auto metadata : midi)
        if (metadata.numBytes <= 3)
            blockEvents.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
    keyboardState.processNextMidiBuffer (blockEvents, 0, n, true);
    takeHostTempo();

    engine.params = readVoiceParams();
    const FxParams fx = readFxParams();

    int pos = 0;
    for (const auto metadata : blockEvents)
    {
        const int p = juce::jlimit (0, n, metadata.samplePosition);
        if (p > pos)
        {
            effects.renderSegment (engine, buffer, pos, p - pos, fx);
            pos = p;
        }

        const auto message = metadata.getMessage();
        if (message.isNoteOn())
            engine.triggerNote (message.getNoteNumber(), message.getFloatVelocity());
        else if (message.isNoteOff())
            engine.releaseNote (message.getNoteNumber());
        else if (message.isAllNotesOff() || message.isAllSoundOff())
            engine.killAllVoices();
    }
    if (pos < n)
        effects.renderSegment (engine, buffer, pos, n - pos, fx);

    const float v = raw->read<at ("volume")>();
    buffer.applyGain (v * v * 1.25f);

    if (sanitise)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            sanitiseSamples (buffer.getWritePointer (ch), n);
}

// Only the sample's path is saved, not its audio, so the demo and samples loaded from memory,
// whose path is empty, are not brought back by a restored state. The property goes into a copy,
// not the live tree.
void TonvaleProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    auto state = valueTreeState.copyState();
    state.setProperty ("samplePath", getSamplePath(), nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destination);
}

namespace
{
// The one attribute of that name, or nothing when it is missing or given twice (a
// state that says two things is not trusted with either).
std::optional<juce::String> singleAttribute (const juce::XmlElement& element, const juce::String& name)
{
    std::optional<juce::String> found;
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        if (element.getAttributeName (i) != name)
            continue;
        if (found.has_value())
            return std::nullopt;
        found = element.getAttributeValue (i);
    }
    return found;
}

// Each known id's value as the state holds it: the "value" of the one PARAM element
// with that id, when it is a finite number. A missing, doubled, unparsable or
// non-finite value gives nothing, and the parameter takes its default.
std::map<juce::String, double> restoredValues (const juce::XmlElement& root)
{
    std::map<juce::String, int> seen;
    std::map<juce::String, double> values;
    for (auto* child : root.getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = singleAttribute (*child, "id");
        if (! id.has_value() || ++seen[*id] > 1)
        {
            if (id.has_value())
                values.erase (*id);
            continue;
        }
        const auto text = singleAttribute (*child, "value");
        if (! text.has_value())
            continue;
        const auto value = parseWholeNumber (text->toStdString());
        if (value.has_value() && std::isfinite (*value))
            values[*id] = *value;
    }
    return values;
}

constexpr const char* regionIds[] = { "sampleStart", "sampleEnd", "fadeIn", "fadeOut" };
} // namespace

void TonvaleProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = savedstate::readXml (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (valueTreeState.state.getType()))
        return;

    // The live tree is built here from what our format holds, never taken from the
    // host: one PARAM per parameter, each with a legal plain value, so that a state
    // restored and saved again equals itself. They go in the order of the tree a new
    // instance starts with (JUCE's, by id), so that it saves the same text too.
    std::map<juce::String, juce::RangedAudioParameter*> byId;
    for (auto* p : getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
            byId[parameter->getParameterID()] = parameter;

    const auto values = restoredValues (*xml);
    juce::ValueTree tree (valueTreeState.state.getType());
    for (const auto& [id, parameter] : byId)
    {
        const auto found = values.find (id);
        const float value = found != values.end()
                                ? legalPlainValue (parameter->getNormalisableRange(), found->second)
                                : parameter->convertFrom0to1 (parameter->getDefaultValue());
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        tree.appendChild (child, nullptr);
    }
    valueTreeState.replaceState (tree);

    const auto path = singleAttribute (*xml, "samplePath").value_or (juce::String());
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return;

    // The reload resets the region as every load does; the region is the user's work
    // on this very sample, so the values the state carried are put back afterwards.
    float region[std::size (regionIds)];
    for (size_t i = 0; i < std::size (regionIds); ++i)
        region[i] = valueTreeState.getRawParameterValue (regionIds[i])->load();
    if (! loadSampleFromFile (juce::File (path)))
        return;
    for (size_t i = 0; i < std::size (regionIds); ++i)
        if (auto* parameter = valueTreeState.getParameter (regionIds[i]))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (region[i]));
}

// Returns a copy taken under the lock, since setSampleInfo may assign the string on another
// thread.
juce::String TonvaleProcessor::getSamplePath() const
{
    const juce::SpinLock::ScopedLockType lock (sampleInfoLock);
    return samplePath;
}

juce::String TonvaleProcessor::getSampleName() const
{
    const juce::SpinLock::ScopedLockType lock (sampleInfoLock);
    return sampleName;
}

void TonvaleProcessor::setSampleInfo (const juce::String& path, const juce::String& name)
{
    {
        const juce::SpinLock::ScopedLockType lock (sampleInfoLock);
        samplePath = path;
    }
    const juce::SpinLock::ScopedLockType lock (sampleInfoLock);
    sampleName = name;
}
