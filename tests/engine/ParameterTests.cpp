/*
 * Pins down the processor's parameters and how their raw values become the plain structs that
 * readVoiceParams and readFxParams return. The layout tests compare each registered parameter with
 * a table of ids, names, ranges and defaults. The snapshot tests then move parameters, either
 * through the host's normalised path or by storing a raw value directly, and read a struct back.
 * Each test builds its own processor, so no setting leaks from one test to the next. The delay
 * cases that need a host tempo must process a block before they read.
 */
#include "TonvaleProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Picks the JUCE class a parameter must have and which numbers of its row are compared.
enum class Kind { Float, Bool, Choice, Int };

struct ParamRow
{
    const char* id;
    const char* name;
    Kind kind;
    // Plain units, not 0 to 1. The default is checked for every kind, lo only for Float and Int,
    // and skew only for Float. For a Choice, hi is the last index and def the index chosen at the
    // start; a Bool row's lo, hi and skew are not compared.
    float lo, hi, skew, def;
};

// The whole parameter table, in creation order.
const ParamRow table[] = {
    { "attack", "Attack", Kind::Float, 0.001f, 2.0f, 0.3f, 0.002f },
    { "decay", "Decay", Kind::Float, 0.005f, 4.0f, 0.3f, 0.35f },
    { "sustain", "Sustain", Kind::Float, 0.0f, 1.0f, 1.0f, 0.0f },
    { "release", "Release", Kind::Float, 0.005f, 6.0f, 0.3f, 0.22f },
    { "curveA", "Attack Curve", Kind::Float, -1.0f, 1.0f, 1.0f, 0.0f },
    { "curveD", "Decay Curve", Kind::Float, -1.0f, 1.0f, 1.0f, 0.0f },
    { "curveR", "Release Curve", Kind::Float, -1.0f, 1.0f, 1.0f, 0.0f },
    { "adsrOn", "Envelope On", Kind::Bool, 0, 1, 1, 0 },
    { "mono", "Mono", Kind::Bool, 0, 1, 1, 0 },
    { "legato", "Legato", Kind::Bool, 0, 1, 1, 0 },
    { "glideOn", "Portamento On", Kind::Bool, 0, 1, 1, 0 },
    { "glide", "Glide", Kind::Float, 0.0f, 1.5f, 0.45f, 0.09f },
    { "fine", "Fine Tune", Kind::Float, -100.0f, 100.0f, 1.0f, 0.0f },
    { "rootShift", "Root Shift", Kind::Float, -24.0f, 24.0f, 1.0f, 0.0f },
    { "autoTrim", "Auto Trim", Kind::Bool, 0, 1, 1, 1 },
    { "sampleStart", "Sample Start", Kind::Float, 0.0f, 1.0f, 1.0f, 0.0f },
    { "sampleEnd", "Sample End", Kind::Float, 0.0f, 1.0f, 1.0f, 1.0f },
    { "fadeIn", "Fade In", Kind::Float, 0.0f, 5000.0f, 0.4f, 0.0f },
    { "fadeOut", "Fade Out", Kind::Float, 0.0f, 5000.0f, 0.4f, 0.0f },
    { "volume", "Output", Kind::Float, 0.0f, 1.0f, 1.0f, 0.8f },
    { "revOn", "Reverb On", Kind::Bool, 0, 1, 1, 0 },
    { "revRoom", "Reverb Size", Kind::Float, 0.0f, 1.0f, 1.0f, 0.4f },
    { "revAmt", "Reverb Amount", Kind::Float, 0.0f, 1.0f, 1.0f, 0.35f },
    { "dlyOn", "Delay On", Kind::Bool, 0, 1, 1, 0 },
    { "dlySync", "Delay Sync", Kind::Bool, 0, 1, 1, 1 },
    { "dlyDiv", "Delay Division", Kind::Choice, 0, 16, 1, 1 },
    { "dlyMs", "Delay Time", Kind::Float, 10.0f, 2000.0f, 0.6f, 250.0f },
    { "dlyPing", "Ping-Pong", Kind::Bool, 0, 1, 1, 0 },
    { "dlyFb", "Delay Feedback", Kind::Float, 0.0f, 0.9f, 1.0f, 0.35f },
    { "dlyAmt", "Delay Amount", Kind::Float, 0.0f, 1.0f, 1.0f, 0.3f },
    { "dlySpread", "Ping-Pong Spread", Kind::Float, 0.0f, 1.0f, 1.0f, 1.0f },
    { "satOn", "Saturation On", Kind::Bool, 0, 1, 1, 0 },
    { "satDrive", "Saturation Drive", Kind::Float, 0.0f, 1.0f, 1.0f, 0.35f },
    { "satMatch", "Saturation Match", Kind::Bool, 0, 1, 1, 1 },
    { "satMode", "Saturation Mode", Kind::Choice, 0, 5, 1, 0 },
    { "fxOrder", "Effect Order", Kind::Int, 0, 23, 1, 12 },
    { "revLo", "Reverb Low Cut", Kind::Float, 20.0f, 1000.0f, 0.35f, 20.0f },
    { "revHi", "Reverb High Cut", Kind::Float, 1000.0f, 20000.0f, 0.35f, 20000.0f },
    { "fltOn", "Filter On", Kind::Bool, 0, 1, 1, 0 },
    { "fltHp", "Filter Low Cut", Kind::Float, 20.0f, 2000.0f, 0.3f, 20.0f },
    { "fltLp", "Filter High Cut", Kind::Float, 1000.0f, 20000.0f, 0.3f, 20000.0f },
    { "fltHpS", "Filter Low Cut Slope", Kind::Int, 0, 2, 1, 1 },
    { "fltLpS", "Filter High Cut Slope", Kind::Int, 0, 2, 1, 1 },
    { "fltMF", "Filter Mid Freq", Kind::Float, 150.0f, 8000.0f, 0.4f, 1000.0f },
    { "fltMG", "Filter Mid Gain", Kind::Float, -12.0f, 12.0f, 1.0f, 0.0f },
    { "fltMQ", "Filter Mid Width", Kind::Float, 0.3f, 4.0f, 0.6f, 0.9f },
    { "autoTune", "Auto Tune", Kind::Bool, 0, 1, 1, 1 },
    { "foldRoot", "Root In Octave 4", Kind::Bool, 0, 1, 1, 1 },
    { "stdNames", "Standard Octave Names", Kind::Bool, 0, 1, 1, 0 },
};

// Takes the host's route: the plain value is fitted to the parameter's range, normalised and
// converted back, so it can return with a small rounding error. A failed ASSERT leaves only this
// helper, not the test that called it.
void setRaw (TonvaleProcessor& p, const char* id, float plain)
{
    auto* param = p.valueTreeState.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

// Writes the raw value directly, as a host's broken state could (no clamping, no snapping).
void forceRaw (TonvaleProcessor& p, const char* id, float raw)
{
    // The parameter object does not hear of this store; only readers of the raw atomic see it. The
    // pointer is used unchecked, so the id must exist.
    p.valueTreeState.getRawParameterValue (id)->store (raw);
}
} // namespace

TEST (ParameterLayout, MatchesTheTableInCreationOrder)
{
    TonvaleProcessor p (false);
    const auto& params = p.getParameters();
    // Has to stop the test on a mismatch, because the loop indexes both lists up to 49. A new
    // parameter needs a table row at its place in the creation order and a higher count here and
    // in the loop.
    ASSERT_EQ (params.size(), 49);

    for (int i = 0; i < 49; ++i)
    {
        const auto& row = table[i];
        SCOPED_TRACE (row.id);
        auto* withId = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), row.id);
        EXPECT_EQ (withId->getVersionHint(), 1);
        EXPECT_EQ (withId->getName (100), row.name);
        EXPECT_EQ (withId->getLabel(), "");
        EXPECT_TRUE (withId->isAutomatable());
        EXPECT_FALSE (withId->isMetaParameter());
        // The raw value is in plain units, so a fresh dlyMs reads 250 and a fresh dlyDiv reads 1,
        // its index.
        EXPECT_FLOAT_EQ (*p.valueTreeState.getRawParameterValue (row.id), row.def);

        switch (row.kind)
        {
            case Kind::Float:
            {
                auto* f = dynamic_cast<juce::AudioParameterFloat*> (withId);
                ASSERT_NE (f, nullptr);
                EXPECT_FLOAT_EQ (f->range.start, row.lo);
                EXPECT_FLOAT_EQ (f->range.end, row.hi);
                EXPECT_FLOAT_EQ (f->range.skew, row.skew);
                // An interval of 0 means the range is continuous and snaps to no steps.
                EXPECT_FLOAT_EQ (f->range.interval, 0.0f);
                EXPECT_FALSE (f->range.symmetricSkew);
                break;
            }
            case Kind::Bool:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (withId), nullptr);
                break;
            case Kind::Choice:
            {
                auto* c = dynamic_cast<juce::AudioParameterChoice*> (withId);
                ASSERT_NE (c, nullptr);
                // Indices start at 0, so a hi of 16 stands for 17 names.
                EXPECT_EQ (c->choices.size(), (int) row.hi + 1);
                break;
            }
            case Kind::Int:
            {
                auto* n = dynamic_cast<juce::AudioParameterInt*> (withId);
                ASSERT_NE (n, nullptr);
                EXPECT_EQ (n->getRange().getStart(), (int) row.lo);
                EXPECT_EQ (n->getRange().getEnd(), (int) row.hi);
                break;
            }
        }
    }
}

TEST (ParameterLayout, ChoiceLists)
{
    TonvaleProcessor p (false);
    auto* div = dynamic_cast<juce::AudioParameterChoice*> (p.valueTreeState.getParameter ("dlyDiv"));
    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (p.valueTreeState.getParameter ("satMode"));
    ASSERT_NE (div, nullptr);
    ASSERT_NE (mode, nullptr);
    // The order matters as much as the names, since the parameter's value is an index into this
    // list: 1 is 1/8, 7 is 1/32T, 11 is 1/2T and 16 is 1/1. with its dot. The delay tests below
    // use these indices.
    EXPECT_EQ (div->choices.joinIntoString (" "),
               "1/16 1/8 1/8. 1/4 1/8T 1/4T 1/32 1/32T 1/16T 1/16. 1/4. 1/2T 1/2 1/2. 1/1 1/1T 1/1.");
    EXPECT_EQ (mode->choices.joinIntoString (" "), "Soft Tube Hard Fold Bits Rate");
    EXPECT_EQ (div->getCurrentChoiceName(), "1/8");
}

TEST (ParameterSnapshots, DefaultsOfAFreshInstance)
{
    TonvaleProcessor p (false);
    const auto v = p.readVoiceParams();
    // Attack and decay are compared with a default-constructed struct, which keeps the struct's
    // own initial values in step with the parameter defaults.
    const VoiceParams dv;
    EXPECT_FLOAT_EQ (v.attack, dv.attack);
    EXPECT_FLOAT_EQ (v.decay, dv.decay);
    EXPECT_FLOAT_EQ (v.sampleEnd, 1.0f);
    EXPECT_FLOAT_EQ (v.glide, 0.09f);
    EXPECT_TRUE (v.foldRoot);
    EXPECT_TRUE (v.autoTune);
    EXPECT_FALSE (v.adsrOn);

    const auto f = p.readFxParams();
    EXPECT_EQ (f.fxOrder, 12);
    EXPECT_EQ (f.fltHpS, 1);
    EXPECT_EQ (f.fltLpS, 1);
    EXPECT_TRUE (f.satMatch);
    // An eighth is half a beat: 60 / 140 * 0.5 = 0.2142857 s.
    EXPECT_FLOAT_EQ (f.delaySeconds, 0.21428572f); // 1/8 at the fallback 140 BPM
}

// The comparison is strictly greater than 0.5, so exactly 0.5 is off and the next case, a hair
// above it, is on. NaN compares false with everything and therefore reads as off.
TEST (ParameterSnapshots, SwitchesAreOnOnlyAboveOneHalf)
{
    TonvaleProcessor p (false);
    const struct { float raw; bool on; } cases[] = {
        { 0.5f, false }, { 0.5000001f, true }, { 0.4f, false }, { 1.0f, true },
        { std::numeric_limits<float>::quiet_NaN(), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.raw);
        // One switch from each struct, so both readers are held to the same rule.
        forceRaw (p, "mono", c.raw);
        forceRaw (p, "dlyOn", c.raw);
        EXPECT_EQ (p.readVoiceParams().mono, c.on);
        EXPECT_EQ (p.readFxParams().dlyOn, c.on);
    }
}

// Truncation differs from rounding at 2.9, which gives 2, and from flooring at -1.5, which gives
// -1. NaN becomes 0, and 1e20 stops at 2147483520, the largest float below 2^31, because
// converting a float outside int's range is undefined in C++. These four fields are not limited to
// their parameter's range: 30 comes through as 30 even for fxOrder, whose top is 23.
TEST (ParameterSnapshots, WholeNumbersTruncateTowardZero)
{
    TonvaleProcessor p (false);
    const struct { float raw; int expected; } cases[] = {
        { 2.9f, 2 }, { 5.0f, 5 }, { -0.7f, 0 }, { -1.5f, -1 }, { 30.0f, 30 },
        { std::numeric_limits<float>::quiet_NaN(), 0 }, { 1.0e20f, 2147483520 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.raw);
        forceRaw (p, "satMode", c.raw);
        forceRaw (p, "fxOrder", c.raw);
        forceRaw (p, "fltHpS", c.raw);
        forceRaw (p, "fltLpS", c.raw);
        const auto f = p.readFxParams();
        EXPECT_EQ (f.satMode, c.expected);
        EXPECT_EQ (f.fxOrder, c.expected);
        EXPECT_EQ (f.fltHpS, c.expected);
        EXPECT_EQ (f.fltLpS, c.expected);
    }
}

// The start wins and the end gives way: the end read back is the larger of the parameter and start
// + 0.005. With 0.8 and 0.5 that is 0.805. A start of 1.0 gives 1.005, so code that uses the end
// must expect a value slightly above 1.
TEST (ParameterSnapshots, RegionIsNeverShorterThanHalfAPercent)
{
    TonvaleProcessor p (false);
    const struct { float start, end, expected; } cases[] = {
        { 0.8f, 0.5f, 0.805f }, { 0.2f, 0.9f, 0.9f }, { 1.0f, 1.0f, 1.005f }, { 0.5f, 0.503f, 0.505f },
    };
    for (const auto& c : cases)
    {
        setRaw (p, "sampleStart", c.start);
        setRaw (p, "sampleEnd", c.end);
        const auto v = p.readVoiceParams();
        EXPECT_FLOAT_EQ (v.sampleStart, c.start);
        EXPECT_FLOAT_EQ (v.sampleEnd, c.expected);
    }
}

TEST (ParameterSnapshots, DelayTime)
{
    struct Tempo final : juce::AudioPlayHead
    {
        double bpm = 120.0;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            return info;
        }
    };

    // When synced, the time is 60 / bpm times the division's beats: 1/32T at 120 BPM is 0.5 s *
    // 1/12 = 0.0416667 s. Unsynced, it is ms / 1000. A bpm of 140 marks a row that runs without a
    // play head and so relies on the fallback tempo.
    const struct { bool sync; float div; float ms; double bpm; float expected; } cases[] = {
        { true, 1, 250, 140.0, 0.21428572f },
        { true, 1, 250, 120.0, 0.25f },
        { true, 16, 250, 20.5, 17.560976f },   // passed on uncapped; the delay limits it
        { true, 11, 250, 120.0, 0.6666667f },  // 1/2T = 4/3 beats
        { true, 7, 250, 120.0, 0.041666668f }, // 1/32T
        { false, 16, 10, 120.0, 0.01f },       // unsynced: the division and the tempo play no part
        { false, 0, 2000, 120.0, 2.0f },
        { false, 3, 375, 140.0, 0.375f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sync << " " << c.div << " " << c.ms << " " << c.bpm);
        // A new processor for each row, so a tempo taken in one case cannot carry over to a later
        // one.
        TonvaleProcessor p (false);
        Tempo head;
        head.bpm = c.bpm;
        if (c.bpm != 140.0) // otherwise no host tempo, as in the standalone program
        {
            p.setPlayHead (&head);
            p.prepareToPlay (48000.0, 64);
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi;
            // The play head is asked during a block, so one has to run before the delay time is
            // read.
            p.processBlock (buffer, midi);
        }
        setRaw (p, "dlySync", c.sync ? 1.0f : 0.0f);
        setRaw (p, "dlyDiv", c.div);
        // Stored directly to keep the milliseconds exact; the skewed range could round them on the
        // way through 0 to 1.
        forceRaw (p, "dlyMs", c.ms);
        EXPECT_FLOAT_EQ (p.readFxParams().delaySeconds, c.expected);
        // The head is declared after the processor and is destroyed first, so the processor must
        // let go of it here.
        p.setPlayHead (nullptr);
    }

    TonvaleProcessor p (false);
    setRaw (p, "dlySync", 1.0f);
    setRaw (p, "dlyDiv", 16.0f);
    // Division 16 lasts 6 beats, so this is about 2.571 s at the fallback tempo.
    EXPECT_FLOAT_EQ (p.readFxParams().delaySeconds, (float) (60.0 / 140.0 * 6.0));
    forceRaw (p, "dlyDiv", 40.0f); // clamped to the last division
    EXPECT_FLOAT_EQ (p.readFxParams().delaySeconds, (float) (60.0 / 140.0 * 6.0));
}

TEST (ParameterSnapshots, EveryFieldFollowsItsParameter)
{
    TonvaleProcessor p (false);
    // Each value differs from its parameter's default, so a field that is not wired up, or is
    // wired to the wrong parameter, tends to show as a wrong reading. The parameters behind the
    // delay time are left to the DelayTime test.
    const struct { const char* id; float value; } moves[] = {
        { "attack", 0.5f }, { "decay", 1.5f }, { "sustain", 0.25f }, { "release", 3.0f }, { "curveA", -0.5f },
        { "curveD", 0.75f }, { "curveR", 1.0f }, { "adsrOn", 1 }, { "mono", 1 }, { "legato", 1 }, { "glideOn", 1 },
        { "glide", 1.2f }, { "fine", -33.0f }, { "rootShift", 7.0f }, { "sampleStart", 0.1f }, { "sampleEnd", 0.7f },
        { "fadeIn", 120.0f }, { "fadeOut", 4000.0f }, { "foldRoot", 0 }, { "autoTune", 0 }, { "dlyOn", 1 },
        { "dlyPing", 1 }, { "dlyFb", 0.8f }, { "dlyAmt", 0.6f }, { "dlySpread", 0.4f }, { "revOn", 1 },
        { "revRoom", 0.9f }, { "revAmt", 0.1f }, { "satOn", 1 }, { "satDrive", 0.7f }, { "satMatch", 0 },
        { "satMode", 4 }, { "revLo", 300.0f }, { "revHi", 5000.0f }, { "fltOn", 1 }, { "fltHp", 200.0f },
        { "fltLp", 8000.0f }, { "fltHpS", 2 }, { "fltLpS", 0 }, { "fltMF", 3000.0f }, { "fltMG", -6.0f },
        { "fltMQ", 2.0f }, { "fxOrder", 5 },
    };
    // All moves come before either read, so a parameter that disturbs another's field shows up
    // too.
    for (const auto& m : moves)
        setRaw (p, m.id, m.value);

    const auto v = p.readVoiceParams();
    const auto f = p.readFxParams();
    // Allows for the rounding of the trip through 0 to 1 and back. Fields with wide ranges, such
    // as the fades and the frequencies, get larger tolerances below because the same relative
    // error is bigger there.
    const float near = 1.0e-3f;
    EXPECT_NEAR (v.attack, 0.5f, near);
    EXPECT_NEAR (v.decay, 1.5f, near);
    EXPECT_NEAR (v.sustain, 0.25f, near);
    EXPECT_NEAR (v.release, 3.0f, near);
    EXPECT_NEAR (v.curveA, -0.5f, near);
    EXPECT_NEAR (v.curveD, 0.75f, near);
    EXPECT_NEAR (v.curveR, 1.0f, near);
    EXPECT_TRUE (v.adsrOn && v.mono && v.legato && v.glideOn);
    EXPECT_NEAR (v.glide, 1.2f, near);
    EXPECT_NEAR (v.fine, -33.0f, near);
    EXPECT_NEAR (v.rootShift, 7.0f, near);
    EXPECT_NEAR (v.sampleStart, 0.1f, near);
    EXPECT_NEAR (v.sampleEnd, 0.7f, near);
    EXPECT_NEAR (v.fadeIn, 120.0f, 0.01f);
    EXPECT_NEAR (v.fadeOut, 4000.0f, 0.1f);
    // With || the check fails if either switch is still on; both start on by default.
    EXPECT_FALSE (v.foldRoot || v.autoTune);
    EXPECT_TRUE (f.dlyOn && f.dlyPing && f.revOn && f.satOn && f.fltOn);
    EXPECT_FALSE (f.satMatch);
    EXPECT_NEAR (f.dlyFb, 0.8f, near);
    EXPECT_NEAR (f.dlyAmt, 0.6f, near);
    EXPECT_NEAR (f.dlySpread, 0.4f, near);
    EXPECT_NEAR (f.revRoom, 0.9f, near);
    EXPECT_NEAR (f.revAmt, 0.1f, near);
    EXPECT_NEAR (f.satDrive, 0.7f, near);
    EXPECT_EQ (f.satMode, 4);
    EXPECT_NEAR (f.revLo, 300.0f, 0.1f);
    EXPECT_NEAR (f.revHi, 5000.0f, 1.0f);
    EXPECT_NEAR (f.fltHp, 200.0f, 0.1f);
    EXPECT_NEAR (f.fltLp, 8000.0f, 1.0f);
    EXPECT_EQ (f.fltHpS, 2);
    // 0 is a valid slope setting and not the default, which is 1.
    EXPECT_EQ (f.fltLpS, 0);
    EXPECT_NEAR (f.fltMF, 3000.0f, 1.0f);
    EXPECT_NEAR (f.fltMG, -6.0f, near);
    EXPECT_NEAR (f.fltMQ, 2.0f, near);
    EXPECT_EQ (f.fxOrder, 5);
}
