// libFuzzer target: the page's events with arbitrary payloads. An input is a series of
// events; each one's first byte chooses the event and the bytes after it build its
// payload (numbers of every kind, texts, arrays and objects under the event's keys or
// others). Links are not opened, and every path points into the scratch folder. After
// each event every parameter must be finite and inside its range, the window inside
// its limits, and a rendered block finite.
//
// Payloads are built as juce::var values, not parsed from JSON text: JUCE's JSON parser
// has faults of its own (no nesting limit, overflow on long integers), which only our
// own page could reach, because the web view loads nothing else (PageNavigation.h).
#include "FuzzScratch.h"
#include "TonvaleEditor.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
void require (bool condition)
{
    if (! condition)
        std::abort();
}

struct Bytes
{
    const std::uint8_t* data;
    size_t size;

    bool empty() const { return size == 0; }
    std::uint8_t next()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    template <typename T> T raw()
    {
        T value {};
        std::uint8_t bytes[sizeof (T)] {};
        for (auto& b : bytes)
            b = next();
        std::memcpy (&value, bytes, sizeof (T));
        return value;
    }
};

juce::String text (Bytes& in)
{
    // Printable ASCII and the odd non-ASCII character: the page's texts reach us as
    // valid UTF-8, since the web view writes the JSON.
    const int length = in.next() % 48;
    juce::String s;
    for (int i = 0; i < length && ! in.empty(); ++i)
    {
        const auto b = in.next();
        s += b >= 0xf0 ? juce::String::charToString ((juce::juce_wchar) (0xe0 + (b & 0x0f) * 0x101))
                       : juce::String::charToString ((juce::juce_wchar) (0x20 + b % 0x5f));
    }
    return s;
}

const char* const numberTexts[] = { "nan", "inf", "-inf", "1e400", "-1e400", "1e9999999999", "99999999999999999999",
                                    "0x10", " 1.25 ", "+0.5", "", "1.5s" };

juce::var value (Bytes& in, int depth)
{
    switch (in.next() % 12)
    {
        case 0: return juce::var();
        case 1: return (in.next() & 1) != 0;
        case 2: return (int) in.raw<std::int32_t>();
        case 3: return (juce::int64) in.raw<std::int64_t>();
        case 4: return in.raw<double>();                                // any bit pattern: NaN, infinities, tiny, huge
        case 5: return (double) (std::int8_t) in.next() * 0.5;         // small numbers around the ranges
        case 6: return std::ldexp ((double) (std::int8_t) in.next(), (int) (in.next() % 128) - 32);
        case 7: return juce::String (numberTexts[in.next() % std::size (numberTexts)]);
        case 8: return juce::String ((double) (std::int16_t) in.raw<std::int16_t>() / 64.0);
        case 9:
            if (depth < 3)
            {
                juce::Array<juce::var> list;
                for (int n = in.next() % 4; n > 0; --n)
                    list.add (value (in, depth + 1));
                return list;
            }
            return {};
        case 10:
            if (depth < 3)
            {
                auto* o = new juce::DynamicObject();
                for (int n = in.next() % 3; n > 0; --n)
                    o->setProperty (text (in), value (in, depth + 1));
                return juce::var (o);
            }
            return {};
        default: return text (in);
    }
}

// Every path points into the scratch folder; the name comes from the input, its
// slashes and dots turned into underscores so it cannot leave the folder.
juce::var scratchPath (Bytes& in)
{
    const char* const names[] = { "tone.wav", "fifo.wav", "folder.wav", "missing.wav", "tone.WAV" };
    const auto pick = in.next();
    if (pick < 200)
        return fuzzscratch::folder().getChildFile (names[pick % std::size (names)]).getFullPathName();
    if (pick < 230)
        return fuzzscratch::folder().getFullPathName() + "/"
               + text (in).replaceCharacters ("/.", "__") + (pick & 1 ? ".wav" : "");
    return juce::String (names[pick % std::size (names)]); // relative: ignored
}

struct Event
{
    const char* name;
    void (TonvaleEditor::*listener) (const juce::var&);
    std::vector<const char*> keys;
};

const std::vector<Event>& events()
{
    // "openFile" is left out: it opens the system's file dialog, and reads no payload.
    static const std::vector<Event> list = {
        { "param", &TonvaleEditor::onParamEvent, { "id", "value" } },
        { "noteOn", &TonvaleEditor::onNoteOnEvent, { "note", "vel" } },
        { "noteOff", &TonvaleEditor::onNoteOffEvent, { "note" } },
        { "dropFile", &TonvaleEditor::onDropFileEvent, { "name", "data" } },
        { "dropPath", &TonvaleEditor::onDropPathEvent, { "path" } },
        { "demo", &TonvaleEditor::onDemoEvent, {} },
        { "resizeTo", &TonvaleEditor::onResizeToEvent, { "scale" } },
        { "resetAll", &TonvaleEditor::onResetAllEvent, {} },
        { "ready", &TonvaleEditor::onReadyEvent, {} },
        { "newsDismiss", &TonvaleEditor::onNewsDismissEvent, { "id" } },
        { "newsOpen", &TonvaleEditor::onNewsOpenEvent, {} },
        { "openUrl", &TonvaleEditor::onOpenUrlEvent, {} },
        { "clear", &TonvaleEditor::onClearEvent, {} },
    };
    return list;
}

juce::var payload (const Event& event, Bytes& in, juce::StringArray& ids)
{
    const auto shape = in.next();
    if (shape < 16)
        return value (in, 1); // not an object
    auto* o = new juce::DynamicObject();
    for (const auto* key : event.keys)
    {
        const auto how = in.next();
        if (how < 40)
            continue; // missing
        const juce::String k (key);
        if (k == "id" && how < 200)
            o->setProperty (k, ids[(int) (in.next() % (unsigned) ids.size())]);
        else if (k == "path" && how < 230)
            o->setProperty (k, scratchPath (in));
        else if (k == "name" && how < 200)
            o->setProperty (k, juce::String ("x") + (how & 1 ? ".wav" : ".WAV"));
        else if (k == "data" && how < 120)
        {
            juce::MemoryBlock bytes;
            fuzzscratch::folder().getChildFile ("tone.wav").loadFileAsData (bytes);
            // Damage only the audio: the header stays 16-bit PCM, whose samples are
            // always finite (what damaged headers do is the sample fuzzer's part).
            const size_t header = 44;
            for (int n = in.next() % 4; n > 0 && bytes.getSize() > header; --n)
                bytes[header + (size_t) in.raw<std::uint16_t>() % (bytes.getSize() - header)] = (char) in.next();
            o->setProperty (k, juce::Base64::toBase64 (bytes.getData(), bytes.getSize()));
        }
        else
            o->setProperty (k, value (in, 1));
    }
    if (shape > 240)
        o->setProperty (text (in), value (in, 1));
    return juce::var (o);
}

struct Instrument
{
    TonvaleProcessor processor { false }; // the standalone's: nothing hides a non-finite output
    TonvaleEditor editor { processor };
    juce::StringArray ids;
    juce::AudioBuffer<float> block { 2, 256 };

    Instrument()
    {
        processor.sampleMemoryBudget = fuzzscratch::memoryBudget;
        processor.prepareToPlay (48000.0, block.getNumSamples());
        editor.openLink = [] (const juce::String&) {};
        for (auto* p : processor.getParameters())
            ids.add (dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID());
        ids.add ("");
        ids.add ("nothing");
    }

    // The same start for every input, so that a finding replays alone.
    void reset()
    {
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (p->getDefaultValue());
        processor.clearSample();
        processor.keyboardState.reset();
        editor.setSize (900, 600);
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
    }

    void check()
    {
        for (auto* p : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            const float v = processor.valueTreeState.getRawParameterValue (ranged->getParameterID())->load();
            const auto& range = ranged->getNormalisableRange();
            require (std::isfinite (v) && v >= range.start && v <= range.end);
        }
        require (editor.getWidth() >= 600 && editor.getWidth() <= 1800);
        require (editor.getHeight() >= 400 && editor.getHeight() <= 1200);

        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                require (std::isfinite (block.getSample (ch, i)));
    }
};

Instrument* instrument = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Lives until the process ends: at exit, JUCE's statics may already be gone.
    static juce::ScopedJuceInitialiser_GUI* const juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    (void) juceRuntime;
    fuzzscratch::prepareFolder();
    instrument = new Instrument();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& in = *instrument;
    in.reset();
    Bytes bytes { data, size };
    for (int n = 0; n < 16 && ! bytes.empty(); ++n)
    {
        const auto& event = events()[bytes.next() % events().size()];
        const auto p = payload (event, bytes, in.ids);
        (in.editor.*event.listener) (p);
        in.check();
    }
    return 0;
}
