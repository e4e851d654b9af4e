#include "TonvaleProcessor.h"

#include "PlainValues.h"
#include "sample/SampleFormats.h"
#include "SavedState.h"

#include <cmath>
#include <iterator>
#include <map>
#include <optional>

struct TonvaleProcessor::RawParams
{
    explicit RawParams (juce::AudioProcessorValueTreeState& s)
        : attack (get (s, "attack")), decay (get (s, "decay")), sustain (get (s, "sustain")),
          release (get (s, "release")), curveA (get (s, "curveA")), curveD (get (s, "curveD")),
          curveR (get (s, "curveR")), adsrOn (get (s, "adsrOn")), mono (get (s, "mono")),
          legato (get (s, "legato")), glideOn (get (s, "glideOn")), glide (get (s, "glide")),
          fine (get (s, "fine")), rootShift (get (s, "rootShift")), sampleStart (get (s, "sampleStart")),
          sampleEnd (get (s, "sampleEnd")), fadeIn (get (s, "fadeIn")), fadeOut (get (s, "fadeOut")),
          foldRoot (get (s, "foldRoot")), autoTune (get (s, "autoTune")), volume (get (s, "volume")),
          dlyOn (get (s, "dlyOn")), dlyPing (get (s, "dlyPing")), dlySync (get (s, "dlySync")),
          dlyDiv (get (s, "dlyDiv")), dlyMs (get (s, "dlyMs")), dlyFb (get (s, "dlyFb")),
          dlyAmt (get (s, "dlyAmt")), dlySpread (get (s, "dlySpread")), revOn (get (s, "revOn")),
          revRoom (get (s, "revRoom")), revAmt (get (s, "revAmt")), satOn (get (s, "satOn")),
          satDrive (get (s, "satDrive")), satMatch (get (s, "satMatch")), satMode (get (s, "satMode")),
          revLo (get (s, "revLo")), revHi (get (s, "revHi")), fltOn (get (s, "fltOn")),
          fltHp (get (s, "fltHp")), fltLp (get (s, "fltLp")), fltHpS (get (s, "fltHpS")),
          fltLpS (get (s, "fltLpS")), fltMF (get (s, "fltMF")), fltMG (get (s, "fltMG")),
          fltMQ (get (s, "fltMQ")), fxOrder (get (s, "fxOrder"))
    {
    }

    static const std::atomic<float>* get (juce::AudioProcessorValueTreeState& s, const char* id)
    {
        auto* value = s.getRawParameterValue (id);
        jassert (value != nullptr);
        return value;
    }

    const std::atomic<float>*attack, *decay, *sustain, *release, *curveA, *curveD, *curveR, *adsrOn, *mono,
        *legato, *glideOn, *glide, *fine, *rootShift, *sampleStart, *sampleEnd, *fadeIn, *fadeOut, *foldRoot,
        *autoTune, *volume, *dlyOn, *dlyPing, *dlySync, *dlyDiv, *dlyMs, *dlyFb, *dlyAmt, *dlySpread, *revOn,
        *revRoom, *revAmt, *satOn, *satDrive, *satMatch, *satMode, *revLo, *revHi, *fltOn, *fltHp, *fltLp,
        *fltHpS, *fltLpS, *fltMF, *fltMG, *fltMQ, *fxOrder;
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
float rd (const std::atomic<float>* p) noexcept { return p->load (std::memory_order_relaxed); }
bool on (const std::atomic<float>* p) noexcept { return readSwitch (rd (p)); }
int whole (const std::atomic<float>* p) noexcept { return readWhole (rd (p)); }
} // namespace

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

TonvaleProcessor::~TonvaleProcessor() = default;

const juce::String TonvaleProcessor::getName() const { return "Tonvale Sampler"; }

void TonvaleProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.prepare (sampleRate);
    effects.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    blockEvents.ensureSize (blockEventBytes);
}

void TonvaleProcessor::releaseResources() {}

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

bool TonvaleProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

VoiceParams TonvaleProcessor::readVoiceParams() const
{
    const auto& r = *raw;
    VoiceParams v;
    v.attack = rd (r.attack);
    v.decay = rd (r.decay);
    v.sustain = rd (r.sustain);
    v.release = rd (r.release);
    v.curveA = rd (r.curveA);
    v.curveD = rd (r.curveD);
    v.curveR = rd (r.curveR);
    v.adsrOn = on (r.adsrOn);
    v.mono = on (r.mono);
    v.legato = on (r.legato);
    v.glideOn = on (r.glideOn);
    v.glide = rd (r.glide);
    v.fine = rd (r.fine);
    v.rootShift = rd (r.rootShift);
    v.sampleStart = rd (r.sampleStart);
    v.sampleEnd = std::max (rd (r.sampleEnd), v.sampleStart + 0.005f);
    v.fadeIn = rd (r.fadeIn);
    v.fadeOut = rd (r.fadeOut);
    v.foldRoot = on (r.foldRoot);
    v.autoTune = on (r.autoTune);
    return v;
}

FxParams TonvaleProcessor::readFxParams() const
{
    const auto& r = *raw;
    FxParams f;
    f.dlyOn = on (r.dlyOn);
    f.dlyPing = on (r.dlyPing);
    f.delaySeconds = on (r.dlySync) ? syncedDelaySeconds (rd (r.dlyDiv), bpm) : rd (r.dlyMs) / 1000.0f;
    f.dlyFb = rd (r.dlyFb);
    f.dlyAmt = rd (r.dlyAmt);
    f.dlySpread = rd (r.dlySpread);
    f.revOn = on (r.revOn);
    f.revRoom = rd (r.revRoom);
    f.revAmt = rd (r.revAmt);
    f.satOn = on (r.satOn);
    f.satDrive = rd (r.satDrive);
    f.satMatch = on (r.satMatch);
    f.satMode = whole (r.satMode);
    f.revLo = rd (r.revLo);
    f.revHi = rd (r.revHi);
    f.fltOn = on (r.fltOn);
    f.fltHp = rd (r.fltHp);
    f.fltLp = rd (r.fltLp);
    f.fltHpS = whole (r.fltHpS);
    f.fltLpS = whole (r.fltLpS);
    f.fltMF = rd (r.fltMF);
    f.fltMG = rd (r.fltMG);
    f.fltMQ = rd (r.fltMQ);
    f.fxOrder = whole (r.fxOrder);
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
        bpm = *tempo;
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

    const float v = rd (raw->volume);
    buffer.applyGain (v * v * 1.25f);

    if (sanitise)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            sanitiseSamples (buffer.getWritePointer (ch), n);
}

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
