/*
 * Pins the demo pluck from its raw material to the finished record: the random generator's opening
 * values, then single samples of the synthesised audio, then the record built with and without
 * trimming. The record is compared with a fresh synthesis bit for bit, so both functions have to
 * be deterministic. Positions in a record count from its own first sample, which trimming moves.
 */
#include "sample/DemoPluck.h"

#include <gtest/gtest.h>

#include <cstring>

TEST (DemoPluck, NoiseSourceIsJucesGeneratorSeededWithSeven)
{
    juce::Random random (7);
    // Three draws in a row check the step from one generator state to the next as well as the
    // seed.
    EXPECT_NEAR (random.nextFloat(), 0.000627069f, 5.0e-10f);
    EXPECT_NEAR (random.nextFloat(), 0.117760f, 5.0e-7f);
    EXPECT_NEAR (random.nextFloat(), 0.854820f, 5.0e-7f);
}

TEST (DemoPluck, ReferenceSamples)
{
    const auto audio = synthesiseDemoPluck();
    ASSERT_EQ (audio.getNumChannels(), 1);
    ASSERT_EQ (audio.getNumSamples(), 86400);

    for (int k = 0; k <= 2880; ++k)
        ASSERT_EQ (audio.getSample (0, k), 0.0f) << k;

    // Each reference is given to six significant digits: within half a unit of the last.
    const struct { int index; float value, tolerance; } references[] = {
        { 2881, 0.00227268f, 5.0e-9f }, { 2903, 0.0766624f, 5.0e-8f }, { 3072, 0.790511f, 5.0e-7f },
        { 10000, 0.283784f, 5.0e-7f },  { 86399, -0.00284672f, 5.0e-9f },
    };
    for (const auto& r : references)
        EXPECT_NEAR (audio.getSample (0, r.index), r.value, r.tolerance) << r.index;

    const auto range = juce::FloatVectorOperations::findMinAndMax (audio.getReadPointer (0), 86400);
    // Comparing magnitudes lets a negative peak win, and max_element returns the first of equal
    // peaks.
    const int loudest = (int) (std::max_element (audio.getReadPointer (0), audio.getReadPointer (0) + 86400,
                                                 [] (float a, float b) { return std::abs (a) < std::abs (b); })
                               - audio.getReadPointer (0));
    EXPECT_EQ (loudest, 3245);
    EXPECT_NEAR (std::max (range.getEnd(), -range.getStart()), 0.99976f, 5.0e-6f);
}

TEST (DemoPluck, RecordWithAndWithoutAutoTrim)
{
    // Trimming cuts 2807 samples, here from the front alone: the onset moves from 2903 to 96 (2 ms
    // at 48 kHz), the content end from 80479 to 77672, and the length from 86400 to 83593.
    const struct { bool trim; int length, onset, contentEnd, removed; } cases[] = {
        { true, 83593, 96, 77672, 2807 },
        { false, 86400, 2903, 80479, 0 },
    };
    const auto decoded = synthesiseDemoPluck();
    for (const auto& c : cases)
    {
        const auto s = makeDemoSample (c.trim);
        EXPECT_EQ (s->audio.getNumChannels(), 1) << c.trim;
        // This has to stop the test on a mismatch, because the comparison below reads c.length
        // samples from both buffers.
        ASSERT_EQ (s->audio.getNumSamples(), c.length) << c.trim;
        EXPECT_EQ (0, std::memcmp (s->audio.getReadPointer (0), decoded.getReadPointer (0) + c.removed,
                                   sizeof (float) * (size_t) c.length))
            << c.trim;
        EXPECT_EQ (s->sampleRate, 48000.0) << c.trim;
        EXPECT_EQ (s->onset, c.onset) << c.trim;
        EXPECT_EQ (s->contentEnd, c.contentEnd) << c.trim;
        EXPECT_EQ (s->removedSamples, c.removed) << c.trim;
        EXPECT_TRUE (s->hasPitch) << c.trim;
        EXPECT_NEAR (s->rootMidi, 59.230, 0.0005) << c.trim;
        EXPECT_NEAR (s->confidence, 0.750f, 0.0005f) << c.trim;
        EXPECT_EQ (s->name, "demo-pluck") << c.trim;
    }
}

TEST (DemoPluck, EveryCallGivesTheSameSample)
{
    const auto a = makeDemoSample (true), b = makeDemoSample (true);
    ASSERT_EQ (a->audio.getNumSamples(), b->audio.getNumSamples());
    EXPECT_EQ (0, std::memcmp (a->audio.getReadPointer (0), b->audio.getReadPointer (0),
                               sizeof (float) * (size_t) a->audio.getNumSamples()));
    EXPECT_EQ (a->rootMidi, b->rootMidi);
    EXPECT_EQ (a->confidence, b->confidence);
}
