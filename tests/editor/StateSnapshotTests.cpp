/*
 * Checks the state that the editor builds for its page and the peak list drawn from a sample's
 * audio. The fixture tests change parameters or hand over a record, then build a snapshot and read
 * it back as the page would. Building is not a pure read: the editor remembers whether it has
 * already included the current sample's peaks, so the number and order of builds matter within a
 * test. The script tests add a second memory, the last text sent, and a ready event resets both.
 * The peak tests need no editor and call the peak function directly on hand-made records.
 */
#include "EditorFixture.h"
#include "StateSnapshot.h"

#include <cmath>

namespace
{
// Builds a new record holding a tenth of a second of silence (4410 samples at 44100 Hz), so that
// only the root and the pitch flag vary between callers.
std::shared_ptr<SampleData> pitchedRecord (double rootMidi, bool hasPitch = true)
{
    auto rec = std::make_shared<SampleData>();
    rec->audio.setSize (1, 4410);
    // setSize leaves new sample memory uninitialised by default, so the buffer is cleared to make
    // the content defined.
    rec->audio.clear();
    rec->sampleRate = 44100.0;
    rec->contentEnd = 4000;
    rec->hasPitch = hasPitch;
    rec->rootMidi = rootMidi;
    rec->confidence = 0.75f;
    return rec;
}

// Returns the property names in insertion order, so comparing against a list checks the order of
// the fields as well as their presence. The value must hold an object, since its pointer is
// dereferenced directly.
juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    for (const auto& p : object.getDynamicObject()->getProperties())
        keys.add (p.name.toString());
    return keys;
}

// The function under test appends to the array it is given, so each call starts from an empty one
// and the indices count from 0. Pair i sits at 2 * i (minimum) and 2 * i + 1 (maximum).
juce::Array<juce::var> peaksOf (const SampleData& rec)
{
    juce::Array<juce::var> out;
    appendSamplePeaks (rec, out);
    return out;
}
} // namespace

using StateSnapshot = EditorFixture;

TEST_F (StateSnapshot, FreshInstanceSendsEveryValueAnEmptySampleAndPeaksOnlyOnce)
{
    setPlain ("attack", 0.35f);
    // This has to be the first build on the fixture: the peaks come with it, and the build on the
    // last line of the test already lacks them.
    const auto state = editor.buildStateSnapshot();

    juce::StringArray expected;
    for (const char* id : stateParameterIds)
        expected.add (id);
    expected.addArray ({ "sample", "hostBpm", "snap" });
    EXPECT_EQ (keysOf (state), expected);
    for (const char* id : stateParameterIds)
        EXPECT_EQ ((double) state[id], (double) raw (id)) << id;

    const auto& sample = state["sample"];
    EXPECT_EQ (keysOf (sample), juce::StringArray ({ "loaded", "seq", "name", "peaks" }));
    EXPECT_FALSE ((bool) sample["loaded"]);
    // The type is checked separately because the cast on the next line would also accept a double
    // or a numeric string.
    EXPECT_TRUE (sample["seq"].isInt());
    EXPECT_EQ ((int) sample["seq"], 0);
    EXPECT_TRUE (sample["name"].isString());
    EXPECT_EQ (sample["name"].toString(), "");
    ASSERT_TRUE (sample["peaks"].isArray());
    EXPECT_EQ (sample["peaks"].size(), 0);

    EXPECT_EQ ((double) state["hostBpm"], 0.0);
    const auto& snap = state["snap"];
    EXPECT_EQ (keysOf (snap), juce::StringArray ({ "stage", "frac", "level", "playPos" }));
    EXPECT_TRUE (snap["stage"].isInt());
    EXPECT_EQ ((int) snap["stage"], -1);
    EXPECT_EQ ((double) snap["frac"], 0.0);
    EXPECT_EQ ((double) snap["level"], 0.0);
    EXPECT_EQ ((double) snap["playPos"], -1.0);

    EXPECT_FALSE (editor.buildStateSnapshot()["sample"].hasProperty ("peaks"));
}

// Needs no editor, so it is a plain TEST. It has a suite name of its own because GoogleTest does
// not allow TEST and TEST_F to share one.
TEST (StateSnapshotKeys, ParametersComeInThePagesOrder)
{
    // The page's order, written out here rather than taken from the parameter table
    // it is made from.
    const char* const expected[] = {
        "attack", "decay", "sustain", "release", "curveA", "curveD", "curveR", "adsrOn", "mono", "legato",
        "glideOn", "glide", "fine", "rootShift", "volume", "autoTrim", "revOn", "revRoom", "revAmt", "dlyOn",
        "dlySync", "dlyDiv", "dlyMs", "dlyPing", "dlyFb", "dlyAmt", "sampleStart", "sampleEnd", "fadeIn", "fadeOut",
        "dlySpread", "foldRoot", "stdNames", "satOn", "satDrive", "satMatch", "satMode", "fxOrder", "revLo", "revHi",
        "fltOn", "fltHp", "fltLp", "fltHpS", "fltLpS", "fltMF", "fltMG", "fltMQ", "autoTune"
    };
    // A length mismatch stops the test here, before the loop could index past the end of the
    // shorter list.
    ASSERT_EQ (stateParameterIds.size(), std::size (expected));
    for (size_t i = 0; i < std::size (expected); ++i)
        EXPECT_STREQ (stateParameterIds[i], expected[i]) << i;
}

TEST_F (StateSnapshot, PeaksComeWithEachNewGenerationAndAfterReady)
{
    // Uses up the peaks of the initial empty sample, so those seen next can only come from the
    // load.
    editor.buildStateSnapshot();
    processor.loadDemoSample();
    auto state = editor.buildStateSnapshot();
    EXPECT_EQ (state["sample"]["name"].toString(), "demo-pluck.wav");
    EXPECT_EQ ((int) state["sample"]["seq"], 1);
    EXPECT_EQ (state["sample"]["peaks"].size(), 960);
    EXPECT_FALSE (editor.buildStateSnapshot()["sample"].hasProperty ("peaks"));

    // A ready event brings the peaks back without a new generation: seq stays at 1.
    editor.onReadyEvent (juce::var (new juce::DynamicObject()));
    state = editor.buildStateSnapshot();
    EXPECT_EQ ((int) state["sample"]["seq"], 1);
    EXPECT_EQ (state["sample"]["peaks"].size(), 960);
    EXPECT_FALSE (editor.buildStateSnapshot()["sample"].hasProperty ("peaks"));

    processor.clearSample();
    state = editor.buildStateSnapshot();
    EXPECT_FALSE ((bool) state["sample"]["loaded"]);
    EXPECT_EQ ((int) state["sample"]["seq"], 2);
    EXPECT_EQ (state["sample"]["peaks"].size(), 0);
}

// The second script still goes out because dropping the peaks changes the text. Only the third
// equals its predecessor and comes back empty.
TEST_F (StateSnapshot, AStateIsSentOnlyWhenItDiffersFromTheLastUntilTheNextReady)
{
    const auto ready = [this] { editor.onReadyEvent (juce::var (new juce::DynamicObject())); };

    const auto first = editor.takeStateScript();
    EXPECT_TRUE (first.contains ("\"peaks\""));
    EXPECT_FALSE (editor.takeStateScript().isEmpty()) << "the same state without its peaks";
    EXPECT_TRUE (editor.takeStateScript().isEmpty()) << "an idle editor";
    EXPECT_TRUE (editor.takeStateScript().isEmpty());

    setPlain ("volume", 0.5f);
    EXPECT_FALSE (editor.takeStateScript().isEmpty());
    EXPECT_TRUE (editor.takeStateScript().isEmpty());

    // A page that announces itself after the last state was sent gets that same text
    // again, peaks and all: it has never seen it.
    ready();
    const auto afterReady = editor.takeStateScript();
    ASSERT_TRUE (afterReady.contains ("\"peaks\""));
    // Without this second ready event the next text would lack its peaks and could not equal
    // afterReady. With it, an identical text is sent twice in a row, which shows that ready also
    // clears the remembered text.
    ready();
    EXPECT_EQ (editor.takeStateScript(), afterReady);
    EXPECT_FALSE (editor.takeStateScript().isEmpty());
    EXPECT_TRUE (editor.takeStateScript().isEmpty());
}

// The numbers are picked for easy arithmetic: at 1000 Hz one sample is 1 ms, so 1000 samples last
// 1.0 s and 50 removed samples are 50 ms. The view runs from 100 / 1000 to 900 / 1000, and note 57
// lies an octave below 440 Hz.
TEST_F (StateSnapshot, SampleRecordFieldsInOrder)
{
    auto rec = std::make_shared<SampleData>();
    rec->audio.setSize (2, 1000);
    rec->audio.clear();
    rec->sampleRate = 1000.0;
    rec->onset = 100;
    rec->contentEnd = 900;
    rec->removedSamples = 50;
    rec->hasPitch = true;
    rec->rootMidi = 57.0;
    rec->confidence = 0.5f;
    handOver (rec);

    const auto sample = editor.buildStateSnapshot()["sample"];
    EXPECT_EQ (keysOf (sample), juce::StringArray ({ "loaded", "seq", "name", "duration", "hasPitch", "midi", "confidence",
                                                     "removedMs", "pitchHz", "channels", "viewStart", "viewEnd", "peaks" }));
    EXPECT_TRUE ((bool) sample["loaded"]);
    EXPECT_DOUBLE_EQ ((double) sample["duration"], 1.0);
    EXPECT_DOUBLE_EQ ((double) sample["removedMs"], 50.0);
    EXPECT_DOUBLE_EQ ((double) sample["confidence"], 0.5);
    EXPECT_DOUBLE_EQ ((double) sample["pitchHz"], 220.0);
    EXPECT_TRUE (sample["channels"].isInt());
    EXPECT_EQ ((int) sample["channels"], 2);
    EXPECT_DOUBLE_EQ ((double) sample["viewStart"], 0.1);
    EXPECT_DOUBLE_EQ ((double) sample["viewEnd"], 0.9);
}

TEST_F (StateSnapshot, RecordsWithoutAudioOrWithOneSample)
{
    // A record without audio still counts as loaded. Its view falls back to the full 0 to 1, where
    // dividing by a length of zero would give no usable number.
    handOver (std::make_shared<SampleData>());
    auto sample = editor.buildStateSnapshot()["sample"];
    EXPECT_TRUE ((bool) sample["loaded"]);
    EXPECT_EQ ((double) sample["duration"], 0.0);
    EXPECT_EQ ((int) sample["channels"], 0);
    EXPECT_EQ ((double) sample["viewStart"], 0.0);
    EXPECT_EQ ((double) sample["viewEnd"], 1.0);
    EXPECT_EQ (sample["peaks"].size(), 0);

    // One sample is too short for peaks and gives an empty array, while two samples already give
    // the full 960 values.
    auto one = std::make_shared<SampleData>();
    one->audio.setSize (1, 1);
    one->audio.setSample (0, 0, 0.5f);
    handOver (one);
    sample = editor.buildStateSnapshot()["sample"];
    EXPECT_EQ ((int) sample["channels"], 1);
    ASSERT_TRUE (sample["peaks"].isArray());
    EXPECT_EQ (sample["peaks"].size(), 0);
}

// One row of the root table: the record's root and the switches go in, and the expected fields of
// the snapshot come out.
struct RootCase
{
    double rootMidi;
    bool hasPitch, foldRoot, autoTune;
    bool expectHasPitch;
    double expectMidi, expectHz;
};

TEST_F (StateSnapshot, RootNoteFoldAndPitchTable)
{
    const double hz71_3 = 440.0 * std::pow (2.0, (71.3 - 69.0) / 12.0);
    // Folding moves the root by whole octaves until its nearest note lies in 48 to 59. So 59.5,
    // which rounds to 60, drops to 47.5, while 47.6 rounds to 48 and stays, and 30.2 rises two
    // octaves to 54.2. The frequency keeps following the unfolded root. With autoTune off, the
    // page gets root 60 and no pitch, yet the frequency is still reported.
    const RootCase cases[] = {
        { 71.3, true, true, true, true, 59.3, hz71_3 },
        { 71.3, true, false, true, true, 71.3, hz71_3 },
        { 59.5, true, true, true, true, 47.5, 440.0 * std::pow (2.0, (59.5 - 69.0) / 12.0) },
        { 47.6, true, true, true, true, 47.6, 440.0 * std::pow (2.0, (47.6 - 69.0) / 12.0) },
        { 30.2, true, true, true, true, 54.2, 440.0 * std::pow (2.0, (30.2 - 69.0) / 12.0) },
        // Without a reported pitch the page is told the root the engine plays from.
        { 60.0, false, true, true, false, 60.0, 0.0 },
        { 71.3, true, true, false, false, 60.0, hz71_3 },
    };
    for (const auto& c : cases)
    {
        setPlain ("foldRoot", c.foldRoot ? 1.0f : 0.0f);
        setPlain ("autoTune", c.autoTune ? 1.0f : 0.0f);
        handOver (pitchedRecord (c.rootMidi, c.hasPitch));
        const auto sample = editor.buildStateSnapshot()["sample"];
        SCOPED_TRACE (juce::String (c.rootMidi) + (c.foldRoot ? " fold" : "") + (c.autoTune ? " auto" : ""));
        EXPECT_EQ ((bool) sample["hasPitch"], c.expectHasPitch);
        // The tolerance is tight enough to catch a root that went through a float, which can shift
        // 71.3 by some millionths.
        EXPECT_NEAR ((double) sample["midi"], c.expectMidi, 1.0e-9);
        EXPECT_NEAR ((double) sample["pitchHz"], c.expectHz, 1.0e-9);
    }
    // Ties the formula used for the expected values to a fixed number, so that a slip in it would
    // not go unnoticed.
    EXPECT_NEAR (hz71_3, 502.516, 0.001);
}

// There are 480 stretches. Stretch i starts at i * n / 480 rounded down and ends one sample past
// the start of the next, capped at n. For n = 44100, stretch 1 starts at 91 (from 91.875) and ends
// before 184 (183 + 1).
TEST (SamplePeaks, StretchesOverlapByOneSampleAndCoverTheWhole)
{
    struct Case { int n, stretch, lo, hi; };
    for (const auto& c : { Case { 960, 0, 0, 3 }, Case { 960, 1, 2, 5 }, Case { 960, 479, 958, 960 },
                           Case { 44100, 0, 0, 92 }, Case { 44100, 1, 91, 184 }, Case { 44100, 479, 44008, 44100 } })
    {
        // A falling and a rising ramp name the stretch's first and last sample.
        SampleData rec;
        rec.audio.setSize (1, c.n);
        // Sample k holds k + 1, so the maximum of a stretch equals its exclusive end, hi.
        for (int k = 0; k < c.n; ++k)
            rec.audio.setSample (0, k, (float) (k + 1));
        auto rising = peaksOf (rec);
        ASSERT_EQ (rising.size(), 960);
        EXPECT_EQ ((double) rising[2 * c.stretch], 0.0) << "positive samples still report the minimum 0";
        EXPECT_EQ ((double) rising[2 * c.stretch + 1], (double) c.hi) << c.n << " stretch " << c.stretch;

        // Now sample k holds -(n - k), so the minimum comes from the first sample and reveals lo.
        // The maximum stays at 0 because zero always takes part in both extremes.
        for (int k = 0; k < c.n; ++k)
            rec.audio.setSample (0, k, (float) -(c.n - k));
        auto falling = peaksOf (rec);
        EXPECT_EQ ((double) falling[2 * c.stretch], (double) -(c.n - c.lo)) << c.n << " stretch " << c.stretch;
        EXPECT_EQ ((double) falling[2 * c.stretch + 1], 0.0);
    }
}

TEST (SamplePeaks, FirstChannelOnlyNanIgnoredAndShortRecordsRepeat)
{
    SampleData rec;
    rec.audio.setSize (2, 960);
    rec.audio.clear();
    for (int k = 0; k < 3; ++k)
        rec.audio.setSample (0, k, 0.2f + 0.15f * (float) k);   // 0.2 .. 0.5 in stretch 0
    rec.audio.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
    rec.audio.setSample (0, 4, -0.25f);
    rec.audio.setSample (1, 100, 0.9f);                          // second channel: not described
    const auto peaks = peaksOf (rec);
    EXPECT_EQ ((double) peaks[0], 0.0);
    // Read back from the buffer, since the float sum need not be exactly 0.5. Sample 2 belongs to
    // stretch 0 = [0, 3) and to stretch 1, so both report it as their maximum.
    const double top = rec.audio.getSample (0, 2);
    EXPECT_EQ ((double) peaks[1], top);
    EXPECT_EQ ((double) peaks[2], (double) -0.25f);              // stretch 1 = [2, 5) holds the NaN
    EXPECT_EQ ((double) peaks[3], top);
    for (const auto& v : peaks)
        EXPECT_FALSE (std::isnan ((double) v));
    // Stretch 50 starts at sample 100, where only the second channel is non-zero, so a mix of the
    // channels would show up here.
    EXPECT_EQ ((double) peaks[2 * 50 + 1], 0.0);

    SampleData shortRec;
    shortRec.audio.setSize (1, 2);
    shortRec.audio.setSample (0, 0, 0.25f);
    shortRec.audio.setSample (0, 1, -0.75f);
    const auto shortPeaks = peaksOf (shortRec);
    ASSERT_EQ (shortPeaks.size(), 960);
    // With fewer samples than stretches, the first stretches repeat sample 0 and the
    // last ones sample 1.
    EXPECT_EQ ((double) shortPeaks[0], 0.0);
    EXPECT_EQ ((double) shortPeaks[1], 0.25);
    EXPECT_EQ ((double) shortPeaks[958], -0.75);
    EXPECT_EQ ((double) shortPeaks[959], 0.0);
}
