/*
 * Times a feedback delay and a hand-written JUCE echo on the same noise, both in place; each
 * refill resets only the block, so the delay memory carries echoes from one iteration to the next.
 */
#include "BenchBlock.h"
#include "effects/FeedbackDelay.h"

#include <juce_dsp/juce_dsp.h>

using namespace benchblock;

// The stereo feedback delay, plain and ping-pong: feedback 0.5, a quarter second.
static void BM_StereoDelay (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    FeedbackDelay delay;
    delay.prepare (rate, size);
    DelaySettings settings;
    settings.on = true;
    settings.pingPong = state.range (0) != 0;
    settings.seconds = 0.25f;
    settings.feedback = 0.5f;
    settings.amount = 0.5f;
    Block block;
    for (auto _ : state)
    {
        block.refill();
        delay.process (block.left(), block.right(), size, settings);
        benchmark::DoNotOptimize (block.left());
    }
    reportPerSample (state);
}
BENCHMARK (BM_StereoDelay)->Arg (0)->Arg (1)->ArgName ("ping");

// Baseline: a two-channel juce::dsp::DelayLine with linear interpolation as a plain
// feedback echo (pop, push input plus feedback, add the echo).
static void BM_JuceDelayLineEcho (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line ((int) (rate * 6.2));
    line.prepare ({ rate, (juce::uint32) size, 2 });
    // 12,000 samples, or about 23.4 blocks, so the line returns silence for the first 23
    // iterations of a run and part of the next.
    const float delay = (float) rate * 0.25f;
    Block block;
    for (auto _ : state)
    {
        block.refill();
        float* channels[] = { block.left(), block.right() };
        for (int i = 0; i < size; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                // The echo is popped first because the push needs it, and the push precedes the
                // in-place add because it needs the dry input. A lone 1 comes out as 1, then 0.5
                // after 12,000 samples, then 0.25.
                const float echo = line.popSample (ch, delay);
                line.pushSample (ch, channels[ch][i] + 0.5f * echo);
                channels[ch][i] += 0.5f * echo;
            }
        benchmark::DoNotOptimize (block.left());
    }
    reportPerSample (state);
}
BENCHMARK (BM_JuceDelayLineEcho);
