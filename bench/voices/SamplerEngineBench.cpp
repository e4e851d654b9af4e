// 24 voices for 10 s of 48 kHz output in 512-sample blocks, through the engine
// and, as the baseline, through juce::Synthesiser with 24 juce::SamplerVoices
// playing the same sample and notes.
//
// Counters, from the CPU time of the benchmark thread (robust on a busy machine):
// ns_per_voice_sample, and core_percent, the share of one core that the 24 voices
// take in real time. Google Benchmark prints such inverted rates with an "s"
// suffix; the numbers themselves are nanoseconds and percent.

#include "voices/SamplerEngine.h"
#include "voices/VoiceKernels.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

#ifdef __GLIBC__
 #include <malloc.h>
#endif

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int numBlocks = 938; // 10.005 s
constexpr int releaseBlock = 844; // note-offs at 9 s
constexpr int numVoices = 24;
constexpr int firstNote = 36; // notes 36..59 over root 60: every ratio below 1,
                              // so all 24 notes last the full 10 s of a 12 s sample
constexpr double sampleSeconds = 12.0;

const juce::AudioBuffer<float>& sourceAudio()
{
    static const juce::AudioBuffer<float> audio = [] {
        const int frames = (int) (sampleSeconds * rate);
        juce::AudioBuffer<float> a (2, frames);
        for (int i = 0; i < frames; ++i)
        {
            const float t = (float) i / (float) rate;
            const float decay = std::exp (-0.2f * t);
            a.setSample (0, i, 0.4f * decay * std::sin (2.0f * juce::MathConstants<float>::pi * 261.63f * t));
            a.setSample (1, i, 0.4f * decay * std::sin (2.0f * juce::MathConstants<float>::pi * 262.1f * t + 0.3f));
        }
        return a;
    }();
    return audio;
}

SampleDataPtr engineSample()
{
    auto s = std::make_shared<SampleData>();
    s->audio = sourceAudio();
    s->sampleRate = rate;
    s->hasPitch = true;
    s->rootMidi = 60.0;
    return s;
}

void setCounters (benchmark::State& state)
{
    const double runs = (double) state.iterations();
    const double voiceSamples = (double) numVoices * numBlocks * blockSize;
    const double audioSeconds = (double) numBlocks * blockSize / rate;
    const auto inverseRate = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
    state.counters["ns_per_voice_sample"] = benchmark::Counter (voiceSamples * runs * 1.0e-9, inverseRate);
    state.counters["core_percent"] = benchmark::Counter (audioSeconds * runs / 100.0, inverseRate);
}

enum class Envelope { off, on, onStraight, curvedThroughout };

void runEngine (benchmark::State& state, Envelope envelope)
{
    SamplerEngine engine;
    engine.setSample (engineSample());
    VoiceParams p;
    p.foldRoot = false;
    p.glideOn = true;
    p.glide = 0.09f;
    p.adsrOn = envelope != Envelope::off;
    p.attack = envelope == Envelope::curvedThroughout ? 20.0f : 0.01f;
    p.decay = 0.3f;
    p.sustain = 0.6f;
    p.release = 1.0f;
    const bool curved = envelope != Envelope::onStraight;
    p.curveA = curved ? 0.5f : 0.0f;
    p.curveD = curved ? -0.5f : 0.0f;
    p.curveR = curved ? 0.3f : 0.0f;
    engine.params = p;

    juce::AudioBuffer<float> out (2, blockSize);
    int voicesAtTheEnd = 0;
    for (auto _ : state)
    {
        engine.prepare (rate);
        for (int k = 0; k < numVoices; ++k)
            engine.triggerNote (firstNote + k, 0.8f);
        for (int b = 0; b < numBlocks; ++b)
        {
            if (b == releaseBlock)
                for (int k = 0; k < numVoices; ++k)
                    engine.releaseNote (firstNote + k);
            out.clear();
            engine.renderVoices (out.getWritePointer (0), out.getWritePointer (1), blockSize);
            benchmark::DoNotOptimize (out.getReadPointer (0));
        }
        voicesAtTheEnd = 0;
        for (int i = 0; i < SamplerEngine::numVoices; ++i)
            voicesAtTheEnd += engine.voice (i).active ? 1 : 0;
    }
    setCounters (state);
    state.counters["voices_at_end"] = voicesAtTheEnd;
    state.SetLabel (VoiceKernel::selectedName()); // the vector kernels' instruction set
}

void BM_Engine24Voices_EnvelopeOn (benchmark::State& state) { runEngine (state, Envelope::on); }
void BM_Engine24Voices_EnvelopeOff (benchmark::State& state) { runEngine (state, Envelope::off); }
// The envelope's stages with straight lines: no power at all.
void BM_Engine24Voices_EnvelopeOnStraight (benchmark::State& state) { runEngine (state, Envelope::onStraight); }
// Worst case: every sample of every voice in a curved stage (one power each).
void BM_Engine24Voices_CurvedAttackThroughout (benchmark::State& state) { runEngine (state, Envelope::curvedThroughout); }

// The same audio, handed to JUCE through an in-memory WAV file.
void BM_JuceSynthesiser24SamplerVoices (benchmark::State& state)
{
    juce::MemoryBlock wavData;
    {
        juce::WavAudioFormat wav;
        auto* stream = new juce::MemoryOutputStream (wavData, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, rate, 2, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (sourceAudio(), 0, sourceAudio().getNumSamples());
    } // the writer deletes the stream, which flushes into wavData

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (wavData, false), true));
    juce::BigInteger allNotes;
    allNotes.setRange (0, 128, true);

    juce::Synthesiser synth;
    for (int k = 0; k < numVoices; ++k)
        synth.addVoice (new juce::SamplerVoice());
    synth.addSound (new juce::SamplerSound ("bench", *reader, allNotes, 60, 0.01, 1.0, sampleSeconds + 1.0));
    synth.setCurrentPlaybackSampleRate (rate);

    juce::AudioBuffer<float> out (2, blockSize);
    juce::MidiBuffer noMidi;
    int voicesAtTheEnd = 0;
    for (auto _ : state)
    {
        for (int k = 0; k < numVoices; ++k)
            synth.noteOn (1, firstNote + k, 0.8f);
        for (int b = 0; b < numBlocks; ++b)
        {
            if (b == releaseBlock)
                for (int k = 0; k < numVoices; ++k)
                    synth.noteOff (1, firstNote + k, 0.0f, true);
            out.clear();
            synth.renderNextBlock (out, noMidi, 0, blockSize);
            benchmark::DoNotOptimize (out.getReadPointer (0));
        }
        voicesAtTheEnd = 0;
        for (int i = 0; i < synth.getNumVoices(); ++i)
            voicesAtTheEnd += synth.getVoice (i)->isVoiceActive() ? 1 : 0;
        synth.allNotesOff (0, false);
    }
    setCounters (state);
    state.counters["voices_at_end"] = voicesAtTheEnd;
}

// What the audio thread would pay if it dropped the last reference to a replaced
// sample: freeing its audio (the engine parks it for the next hand-over instead).
// Argument 0: seconds of stereo audio; argument 1: 1 to force every large block
// into its own mapping, as glibc does for the first large blocks of a process,
// so that freeing it is an munmap; 0 leaves glibc's adaptive threshold alone,
// which after the first free serves same-sized blocks from the heap.
void BM_FreeReplacedSample (benchmark::State& state)
{
   #ifdef __GLIBC__
    if (state.range (1) != 0)
        mallopt (M_MMAP_THRESHOLD, 128 * 1024);
   #endif
    const int frames = (int) (state.range (0) * rate);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto s = std::make_shared<SampleData>();
        s->audio.setSize (2, frames);
        s->audio.clear(); // touch every page, as a decoded sample has
        SampleDataPtr last = std::move (s);
        state.ResumeTiming();
        last.reset();
    }
    state.SetLabel (juce::String (state.range (0)).toStdString() + " s stereo at 48 kHz"
                    + (state.range (1) != 0 ? ", unmapped" : ", heap"));
   #ifdef __GLIBC__
    if (state.range (1) != 0)
        mallopt (M_MMAP_THRESHOLD, 32 * 1024 * 1024); // back to a fixed, large threshold
   #endif
}
} // namespace

BENCHMARK (BM_Engine24Voices_EnvelopeOn)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Engine24Voices_EnvelopeOff)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Engine24Voices_EnvelopeOnStraight)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Engine24Voices_CurvedAttackThroughout)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_JuceSynthesiser24SamplerVoices)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FreeReplacedSample)->ArgsProduct ({ { 1, 10, 60 }, { 0, 1 } })->Iterations (200)->Unit (benchmark::kMicrosecond);
