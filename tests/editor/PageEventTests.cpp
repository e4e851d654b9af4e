/*
 * Calls the editor's page-event listeners directly with the payloads a page could send and reads
 * back what they changed: parameters, queued MIDI notes, the sample, the window size and opened
 * links. No message loop or web view runs, so the tests rely on a listener having done its work by
 * the time it returns. Each test gets a fresh processor and editor, but the cases looped over
 * inside a test share them, which is why many loops reset, drain or record state before the next
 * case. The plain tests cover the helpers around the page: event scripts, served files, file
 * endings and allowed addresses.
 */
#include "EditorFixture.h"
#include "FifoWatch.h"
#include "MakerAddresses.h"
#include "PageEventEmitter.h"
#include "PageNavigation.h"
#include "BinaryData.h"
#include "PageResources.h"
#include "ServedPage.h"
#include "SupportedAudioFiles.h"

namespace
{
struct QueuedNote { bool on; int note, velocity; };

// Drains the notes that the listeners queued in the keyboard state, in order. Draining is part of
// the contract: a second call returns nothing until another event arrives, so a loop that skips it
// would see the previous case's notes.
std::vector<QueuedNote> takeQueuedNotes (juce::MidiKeyboardState& keyboard)
{
    juce::MidiBuffer midi;
    // The last argument asks the keyboard state to add its own queued events to the empty buffer.
    // With false, the buffer would stay empty and each test expecting silence would pass without
    // showing anything.
    keyboard.processNextMidiBuffer (midi, 0, 512, true);
    std::vector<QueuedNote> out;
    for (const auto m : midi)
    {
        const auto msg = m.getMessage();
        // Checked here so that every test that takes a note also pins its channel.
        EXPECT_EQ (msg.getChannel(), 1);
        out.push_back ({ msg.isNoteOn(), msg.getNoteNumber(), msg.getVelocity() });
    }
    return out;
}
} // namespace

using PageEvents = EditorFixture;

TEST_F (PageEvents, ParamTakesPlainValuesClampedAndSnapped)
{
    struct Case { const char* payload; const char* id; float expected; };
    // Values out of range are held to the nearest end (1.7 gives 1, 99 gives 23) and stepped
    // parameters snap to a whole step. Of the two halves for satMode, 2.5 is the telling one:
    // rounding to even would give 2, whereas 1.5 gives 2 under either rule.
    const Case cases[] = {
        { R"({"id":"volume","value":1.7})", "volume", 1.0f },
        { R"({"id":"mono","value":0.4})", "mono", 0.0f },
        { R"({"id":"mono","value":0.5})", "mono", 1.0f },
        { R"({"id":"satMode","value":2.5})", "satMode", 3.0f },    // halves go up, not to even
        { R"({"id":"satMode","value":1.5})", "satMode", 2.0f },
        { R"({"id":"fxOrder","value":99})", "fxOrder", 23.0f },
        { R"({"id":"dlyMs","value":"125"})", "dlyMs", 125.0f },   // numeric text is parsed
        { R"({"id":"adsrOn","value":true})", "adsrOn", 1.0f },
        { R"({"id":"fine","value":null})", "fine", 0.0f },       // present null reads 0, not the default
        { R"({"id":"fxOrder"})", "fxOrder", 0.0f },              // missing value: 0
    };
    for (const auto& c : cases)
    {
        // The null and missing-value cases expect 0, so these two parameters start elsewhere. An
        // event that was ignored would leave 20 or 5 and fail.
        setPlain ("fine", 20.0f);
        setPlain ("fxOrder", 5.0f);
        editor.onParamEvent (parse (c.payload));
        // The tolerance covers the trip through the normalised 0..1 range and back in float.
        EXPECT_NEAR (raw (c.id), c.expected, 1.0e-4f) << c.payload;
    }
}

TEST_F (PageEvents, ParamWithoutAKnownIdChangesNothing)
{
    // Normalised values of all parameters, compared exactly below: an ignored event must not even
    // write a value back with a rounding error.
    std::vector<float> before;
    for (auto* p : processor.getParameters())
        before.push_back (p->getValue());
    for (const char* payload : { "{}", R"({"id":"nothing","value":1})", R"({"id":"","value":1})", R"({"id":null})", "[1,2]" })
        editor.onParamEvent (parse (payload));
    // A bare text that happens to be a real parameter's id is still not an object with an "id"
    // field, so it must not be taken as one.
    editor.onParamEvent (juce::var ("volume"));
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (processor.getParameters()[(int) i]->getValue(), before[i]) << i;
}

TEST_F (PageEvents, NotesReachTheKeyboardStateOnChannelOne)
{
    struct Case { juce::var payload; std::vector<int> expected; }; // note, velocity; empty = nothing queued
    // A missing note reads as 60 but a null one as 0, and 60.9 is cut to 60, not rounded. A
    // missing velocity plays at 102, and 1.5 is held to full velocity, 127. Notes 128 and -1 are
    // dropped instead of being moved to the nearest valid note.
    const Case cases[] = {
        { parse ("{}"), { 60, 102 } },
        { juce::var ("not an object"), { 60, 102 } },
        { parse (R"({"note":128})"), {} },
        { parse (R"({"note":-1})"), {} },
        { parse (R"({"note":60.9,"vel":1.5})"), { 60, 127 } },
        { parse (R"({"note":"64","vel":"1"})"), { 64, 127 } },
        { parse (R"({"note":null})"), { 0, 102 } },
    };
    for (const auto& c : cases)
    {
        editor.onNoteOnEvent (c.payload);
        const auto queued = takeQueuedNotes (processor.keyboardState);
        SCOPED_TRACE (juce::JSON::toString (c.payload, true).toStdString());
        if (c.expected.empty())
        {
            // Nothing was queued, so no note is held either and the release at the end of the loop
            // can be skipped.
            EXPECT_TRUE (queued.empty());
            continue;
        }
        ASSERT_EQ (queued.size(), 1u);
        EXPECT_TRUE (queued[0].on);
        EXPECT_EQ (queued[0].note, c.expected[0]);
        EXPECT_EQ (queued[0].velocity, c.expected[1]);
        // Releasing the note queues a note-off, so the queue has to be drained once more.
        // Otherwise the next case would find that note-off ahead of its own note.
        processor.keyboardState.allNotesOff (1);
        takeQueuedNotes (processor.keyboardState);
    }
}

TEST_F (PageEvents, NoteOffOnlyForAHeldNote)
{
    // Nothing is held yet, so this note-off must leave no message in the queue.
    editor.onNoteOffEvent (parse (R"({"note":62})"));
    EXPECT_TRUE (takeQueuedNotes (processor.keyboardState).empty());

    editor.onNoteOnEvent (parse (R"({"note":62})"));
    editor.onNoteOffEvent (parse (R"({"note":62})"));
    // Both events are taken in one go and keep their order: index 0 is the note-on, index 1 the
    // note-off.
    const auto queued = takeQueuedNotes (processor.keyboardState);
    ASSERT_EQ (queued.size(), 2u);
    EXPECT_FALSE (queued[1].on);
    EXPECT_EQ (queued[1].note, 62);
}

TEST_F (PageEvents, ResizeScalesTheDesignSizeWithinItsLimits)
{
    struct Case { const char* payload; int w, h; };
    // The design size is 900 by 600 and the scale is held between 0.67 and 2: 0.5 gives 0.67 * 900
    // = 603 by 402, and 3 gives 1800 by 1200. A missing scale means 1, but null reads as 0 and so
    // ends at the lower limit.
    const Case cases[] = {
        { "{}", 900, 600 },
        { R"({"scale":0.5})", 603, 402 },
        { R"({"scale":3})", 1800, 1200 },
        { R"({"scale":"1.25"})", 1125, 750 },
        { R"({"scale":0.75})", 675, 450 },
        { R"({"scale":1.5})", 1350, 900 },
        { R"({"scale":null})", 603, 402 },
    };
    for (const auto& c : cases)
    {
        // The scale applies to the design size and not to the current one: 0.75 right after 1.25
        // gives 0.75 * 900 = 675, not three quarters of 1125.
        editor.onResizeToEvent (parse (c.payload));
        EXPECT_EQ (editor.getWidth(), c.w) << c.payload;
        EXPECT_EQ (editor.getHeight(), c.h) << c.payload;
    }
}

TEST_F (PageEvents, HostSizesAreHeldToThreeByTwoBetweenTheLimits)
{
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (editor.getWidth(), 900);
    EXPECT_EQ (editor.getHeight(), 600);
    struct Case { int w, h, expectW, expectH; };
    // The first two sizes already have the right shape and only meet a limit. 1200 by 700 is wider
    // than 3:2, so the width stays and the height becomes 1200 / 1.5 = 800. The host's lower limit
    // of 600 by 400 is slightly below the 603 by 402 that a page's resize event can reach.
    for (const auto& c : { Case { 2400, 1600, 1800, 1200 }, Case { 450, 300, 600, 400 }, Case { 1200, 700, 1200, 800 } })
    {
        juce::Rectangle<int> bounds (0, 0, c.w, c.h);
        // Works on the bounds in place and leaves the editor alone, so each case starts from 900
        // by 600. The flags say that the bottom and right edges are being dragged, as with a
        // corner grip.
        constrainer->checkBounds (bounds, editor.getBounds(), { 0, 0, 4000, 4000 }, false, false, true, true);
        EXPECT_EQ (bounds.getWidth(), c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ (bounds.getHeight(), c.expectH) << c.w << "x" << c.h;
    }
}

TEST (SupportedAudioFiles, EndingsInAnyCase)
{
    // Only the ending counts, so a bare ".wav" passes.
    for (const char* yes : { "a.wav", "A.WAV", "b.aif", "c.AIFF", "d.mp3", "e.flac", "f.ogg", "g.m4a", ".wav" })
        EXPECT_TRUE (isSupportedAudioFileName (yes)) << yes;
    // The last ending decides, the dot is needed, and a longer ending such as ".wave" is not
    // matched by its beginning.
    for (const char* no : { "", "a.wav.txt", "wav", "a.opus", "a.aac", "a.wave" })
        EXPECT_FALSE (isSupportedAudioFileName (no)) << no;
}

TEST_F (PageEvents, DropFileLoadsOnlyASupportedNameWithWholeBase64)
{
    const auto wav = makeWavBytes();
    const auto good = juce::Base64::toBase64 (wav.getData(), wav.getSize());
    // With a whole number of four-character groups, dropping one character below is sure to leave
    // an incomplete group.
    ASSERT_EQ (good.length() % 4, 0);
    struct Case { juce::String name, data; bool loads; };
    // Each refused case has one thing wrong: the name, a line break inside the data, a missing
    // character or no data. The loading case comes last because the checks after the loop read its
    // sample.
    const Case cases[] = {
        { "", good, false },
        { "tone.wav.txt", good, false },
        { "tone.wav", good.substring (0, 40) + "\n" + good.substring (40), false },
        { "tone.wav", good.dropLastCharacters (1), false },
        { "tone.wav", "", false },                        // zero bytes: no reader takes them
        { "TONE.WAV", good, true },
    };
    for (const auto& c : cases)
    {
        // The generation counts loads, so a refused drop must leave it as it was and an accepted
        // one must raise it by exactly one.
        const int before = processor.sampleGeneration.load();
        auto* payload = new juce::DynamicObject();
        payload->setProperty ("name", c.name);
        payload->setProperty ("data", c.data);
        // The var takes over the reference-counted object, so nothing here deletes it.
        editor.onDropFileEvent (juce::var (payload));
        EXPECT_EQ (processor.sampleGeneration.load(), before + (c.loads ? 1 : 0)) << c.name << " " << c.data.length();
    }
    EXPECT_EQ (processor.getSampleName(), "TONE.WAV");
    EXPECT_NE (processor.engine.copyPendingSample(), nullptr);
}

TEST_F (PageEvents, DropPathLoadsOnlyAnExistingSupportedFile)
{
    juce::TemporaryFile folderFile ("drop");
    const auto folder = folderFile.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto wav = makeWavBytes();
    // A folder with a supported ending: it exists and its name passes, so only a check for a file
    // can refuse it.
    const auto fakeFolder = folder.getChildFile ("folder.wav");
    ASSERT_TRUE (fakeFolder.createDirectory());
    const auto text = folder.getChildFile ("tone.txt");
    // Real WAV bytes under a .txt name, so a refusal comes from the name and not from unreadable
    // content.
    ASSERT_TRUE (text.replaceWithData (wav.getData(), wav.getSize()));
    const auto tone = folder.getChildFile ("tone.wav");
    ASSERT_TRUE (tone.replaceWithData (wav.getData(), wav.getSize()));
    // Opening it blocked the message thread for ever.
    FifoWatch fifo (folder.getChildFile ("fifo.wav"));
    ASSERT_TRUE (fifo.made);
    const auto device = folder.getChildFile ("device.wav");
    // A link with a good name to a device that never runs out of bytes: reading it to the end
    // would not finish, so it has to be refused before it is read.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, true));

    struct Case { juce::String path; bool loads; };
    // As with dropped data, the one path that loads stands last, so that the sample name checked
    // afterwards is its own.
    const Case cases[] = {
        { fakeFolder.getFullPathName(), false },
        { folder.getChildFile ("missing.wav").getFullPathName(), false },
        { text.getFullPathName(), false },
        { "tone.wav", false },                         // relative: means nothing to the page
        { fifo.file.getFullPathName(), false },
        { device.getFullPathName(), false },
        { "", false },
        { tone.getFullPathName(), true },
    };
    for (const auto& c : cases)
    {
        const int before = processor.sampleGeneration.load();
        auto* payload = new juce::DynamicObject();
        payload->setProperty ("path", c.path);
        editor.onDropPathEvent (juce::var (payload));
        EXPECT_EQ (processor.sampleGeneration.load(), before + (c.loads ? 1 : 0)) << c.path;
    }
    EXPECT_EQ (processor.getSampleName(), "tone.wav");
    // It is not enough that the load failed: the FIFO must not have been opened at all, since the
    // opening itself is what blocks.
    EXPECT_FALSE (fifo.opened.load());
    // The folder still holds files, and the temporary file object's own clean-up does not delete a
    // folder with contents.
    folder.deleteRecursively();
}

TEST_F (PageEvents, ResetAllKeepsTheNamingChoicesAndTheSample)
{
    // Loads a sample first, so that the reset has something it could wrongly drop.
    editor.onDemoEvent ({});
    const auto sample = processor.engine.copyPendingSample();
    ASSERT_NE (sample, nullptr);
    const int generation = processor.sampleGeneration.load();

    // Moves every parameter at least 0.4 from its default in normalised terms: a default of 0.5
    // goes to 0.9, one of 1 goes to 0.1. A parameter that the reset forgot therefore shows.
    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (p->getDefaultValue() > 0.5f ? 0.1f : 0.9f);
    // Read after the move, so these are the changed choices that the reset must keep.
    const float stdNames = raw ("stdNames"), foldRoot = raw ("foldRoot");

    editor.onResetAllEvent ({});
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (ranged, nullptr);
        const auto id = ranged->getParameterID();
        // The kept choices must still differ from their defaults. If they did not, the equality
        // checks below could not tell keeping from resetting.
        if (id == "stdNames" || id == "foldRoot")
            EXPECT_NE (ranged->getValue(), ranged->getDefaultValue()) << id;
        else
            EXPECT_NEAR (ranged->getValue(), ranged->getDefaultValue(), 1.0e-6f) << id;
    }
    EXPECT_EQ (raw ("stdNames"), stdNames);
    EXPECT_EQ (raw ("foldRoot"), foldRoot);
    // The loop above compares with whatever defaults the parameters declare; these lines pin the
    // plain values themselves.
    EXPECT_EQ (raw ("sampleStart"), 0.0f);
    EXPECT_EQ (raw ("sampleEnd"), 1.0f);
    EXPECT_EQ (raw ("fadeIn"), 0.0f);
    EXPECT_EQ (raw ("fadeOut"), 0.0f);
    EXPECT_EQ (raw ("fxOrder"), 12.0f);
    // The very same record, not an equal one loaded again; the unchanged generation says the same.
    EXPECT_EQ (processor.engine.copyPendingSample(), sample);
    EXPECT_EQ (processor.sampleGeneration.load(), generation);
}

TEST_F (PageEvents, DemoAndClear)
{
    editor.onDemoEvent ({});
    // Read through the state snapshot and not from the processor, which also covers the field
    // names "sample", "name" and "loaded".
    EXPECT_EQ (editor.buildStateSnapshot()["sample"]["name"].toString(), "demo-pluck.wav");
    editor.onClearEvent ({});
    const auto sample = editor.buildStateSnapshot()["sample"];
    EXPECT_FALSE ((bool) sample["loaded"]);
    EXPECT_EQ (sample["name"].toString(), "");
}

// With no item shown (the feed's reply is never handled here: the message loop does
// not run), neither event may open a link or record a dismissal, whatever the payload
// names. The feed's settings live under a throw-away HOME seeded with a list.
TEST_F (PageEvents, NewsEventsWithoutAnItemDoNothing)
{
    // Points HOME at an empty folder for this test. The environment belongs to the whole process,
    // so the destructor puts the old value back, also when an ASSERT leaves the test early. The
    // members are initialised before the constructor's body, so the old value is read before it is
    // replaced.
    struct ThrowAwayHome
    {
        juce::TemporaryFile folder { "news-home" };
        juce::String previous = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        ThrowAwayHome()
        {
            folder.getFile().createDirectory();
            setenv ("HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
        }
        ~ThrowAwayHome()
        {
            setenv ("HOME", previous.toRawUTF8(), 1);
            folder.getFile().deleteRecursively();
        }
    } home;
    const auto settingsFile = home.folder.getFile().getChildFile (".config/Kestrand Audio/news.settings");
    {
        // The inner scope closes this settings object before the file is read as text below.
        juce::PropertiesFile seeded (kestrand::newsSettingsOptions());
        seeded.setValue ("dismissed", "a,b");
        ASSERT_TRUE (seeded.save());
    }
    // A missing file reads as empty text. Without this check, a wrong path would compare empty
    // with empty in the loop and hide any change.
    ASSERT_TRUE (settingsFile.existsAsFile());
    const auto settingsBefore = settingsFile.loadFileAsString();

    std::vector<juce::String> links;
    // Records the addresses instead of starting a browser.
    editor.openLink = [&links] (const juce::String& address) { links.push_back (address); };
    // The payloads range from objects with an unknown id, with or without an address, to an id
    // already in the seeded list ("a"), an empty or numeric id, and values that are no object.
    for (const char* payload : { R"({"id":"x"})", R"({"id":"x","url":"https://kestrand-audio.example/x"})",
                                 R"({"id":"test"})", R"({"id":"a"})", R"({"id":""})", "{}", "[]", "null",
                                 R"({"id":7})" })
    {
        SCOPED_TRACE (payload);
        editor.onNewsDismissEvent (parse (payload));
        editor.onNewsOpenEvent (parse (payload));
        EXPECT_TRUE (links.empty());
        EXPECT_EQ (settingsFile.loadFileAsString(), settingsBefore);
    }
    // The seam is the one "openUrl" goes through, so a link opened would have shown.
    editor.onOpenUrlEvent ({});
    EXPECT_EQ (links, std::vector<juce::String> { kestrand::makerHomePage });
}

TEST (PageEventEmitter, ScriptIsAsciiAndCarriesTheSameJson)
{
    auto* sample = new juce::DynamicObject();
    // Characters of two, three and four bytes in UTF-8, plus an apostrophe, double quotes and a
    // backslash, which the JSON text or the script string around it has to escape.
    sample->setProperty ("name", juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\xb9 it's \"q\" \\ back"));
    auto* root = new juce::DynamicObject();
    root->setProperty ("sample", juce::var (sample));
    root->setProperty ("x", 0.35f);
    // The payload keeps both objects alive, so the raw pointer to the sample is still valid in the
    // last checks.
    const juce::var payload (root);

    const auto script = makePageEventScript ("state", payload);
    for (auto c : script)
        ASSERT_LT ((int) c, 128) << script;
    const juce::String prefix = "window.__JUCE__.backend.emitByBackend(\"state\", '";
    // Asserted, because the lines below cut the literal out by position: the prefix at the front
    // and three characters at the end.
    ASSERT_TRUE (script.startsWith (prefix)) << script;
    ASSERT_TRUE (script.endsWith ("');"));
    // Undo the script string's escaping, as the page's JavaScript parser does.
    const auto literal = script.substring (prefix.length(), script.length() - 3);
    juce::String json;
    // Drops each backslash and keeps the character after it, which is enough when the script
    // string escapes only quotes and backslashes. A doubled backslash before "u00e9" becomes a
    // single one, and the JSON parser then turns that escape into the letter.
    for (int i = 0; i < literal.length(); ++i)
    {
        if (literal[i] == '\\')
            ++i;
        json += juce::String::charToString (literal[i]);
    }
    const auto back = juce::JSON::parse (json);
    EXPECT_EQ (back["sample"]["name"].toString(), sample->getProperty ("name").toString());
    // Compared with the float widened to double, which differs from 0.35 by about 6e-9. The tight
    // tolerance means that the script must carry enough digits for that exact value.
    EXPECT_NEAR ((double) back["x"], (double) 0.35f, 1.0e-14);
}

TEST (ServedPage, TheDocumentGainsOneByteOrderMarkAndNothingElseChanges)
{
    // An empty path and the bare slash both mean the index page, and a query after the name is
    // ignored.
    for (const char* path : { "", "/", "/index.html?x=1" })
    {
        const auto served = servePageResource (path);
        ASSERT_TRUE (served.has_value()) << path;
        EXPECT_EQ (served->mimeType, "text/html");
        // Asserted before the bytes are read, as the comparison below would otherwise run past the
        // end of a short reply.
        ASSERT_EQ (served->data.size(), BinaryData::index_htmlSize + 3) << path;
        EXPECT_EQ (served->data[0], std::byte { 0xef });
        EXPECT_EQ (served->data[1], std::byte { 0xbb });
        EXPECT_EQ (served->data[2], std::byte { 0xbf });
        EXPECT_EQ (std::memcmp (served->data.data() + 3, BinaryData::index_html, BinaryData::index_htmlSize), 0);
    }
    // An unknown file gives no value at all, and names are matched with their case.
    for (const char* path : { "/favicon.ico", "/INDEX.HTML" })
        EXPECT_FALSE (servePageResource (path).has_value()) << path;
}

TEST (NewsItem, ToVarHasTheFiveFieldsInOrderEvenWhenEmpty)
{
    const kestrand::NewsItem item { "a1", "NEWS", "Title", "Body", "" };
    const auto v = item.toVar();
    juce::StringArray keys;
    // The object keeps its properties in the order they were added, so this list checks the order
    // as well as the names.
    for (const auto& p : v.getDynamicObject()->getProperties())
        keys.add (p.name.toString());
    EXPECT_EQ (keys, juce::StringArray ({ "id", "tag", "title", "body", "url" }));
    EXPECT_EQ (v["id"].toString(), "a1");
    // A missing field would also read as empty text, so the type check is what proves that the
    // empty address is really there.
    EXPECT_TRUE (v["url"].isString());
    EXPECT_EQ (v["url"].toString(), "");
}

namespace
{
// Everything a page event can change besides the notes: parameters, sample, window, links.
struct Observed
{
    std::vector<float> parameters;
    // Compared as a pointer: the same audio loaded again counts as a change.
    SampleDataPtr sample;
    int generation, width, height;
    size_t links;

    // Values are compared exactly, because an event that is meant to do nothing must not write at
    // all.
    bool operator== (const Observed& o) const
    {
        return parameters == o.parameters && sample == o.sample && generation == o.generation && width == o.width
               && height == o.height && links == o.links;
    }
};

// Builds payloads in code because JSON text has no way to write NaN or infinity.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> fields)
{
    auto* o = new juce::DynamicObject();
    for (const auto& [key, value] : fields)
        o->setProperty (key, value);
    return juce::var (o);
}
} // namespace

struct HostilePayloads : EditorFixture
{
    std::vector<juce::String> links;
    juce::TemporaryFile scratch { "hostile" };

    // Starts from a loaded sample, moved parameters and a 1125 by 750 window, so that an event
    // that resets something by mistake also shows, not just one that sets something.
    HostilePayloads()
    {
        editor.openLink = [this] (const juce::String& address) { links.push_back (address); };
        editor.onDemoEvent ({});
        setPlain ("volume", 0.3f);
        setPlain ("attack", 0.5f);
        editor.onResizeToEvent (parse (R"({"scale":1.25})"));
        scratch.getFile().createDirectory();
    }

    ~HostilePayloads() override { scratch.getFile().deleteRecursively(); }

    Observed observe() const
    {
        std::vector<float> values;
        for (auto* p : processor.getParameters())
            values.push_back (p->getValue());
        return { values, processor.engine.copyPendingSample(), processor.sampleGeneration.load(),
                 editor.getWidth(), editor.getHeight(), links.size() };
    }

    // Saves the state as a host would and checks the numbers in it, so a bad value that got into a
    // parameter is caught on its way into a project. Returns void because the ASSERT macros
    // require it.
    void expectOnlyFiniteValuesSaved()
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        ASSERT_NE (xml, nullptr);
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            EXPECT_TRUE (std::isfinite (param->getDoubleAttribute ("value"))) << param->toString().toStdString();
    }
};

TEST_F (HostilePayloads, ValuesWithoutMeaningChangeNothing)
{
    const auto infinity = std::numeric_limits<double>::infinity();
    FifoWatch fifo (scratch.getFile().getChildFile ("fifo.wav"));
    ASSERT_TRUE (fifo.made);
    const auto device = scratch.getFile().getChildFile ("device.wav");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, true));

    juce::Array<juce::var> list;
    list.add (1, 2);
    // Texts that are no number, only start like one, or overflow when parsed: the largest double
    // is about 1.8e308, so 1e400 and a 1 with 400 zeros do not fit. Null and true are left out
    // because they have a meaning here: they read as 0 and 1.
    const juce::var meaningless[] = {
        "nan", "NaN", "inf", "-inf", "infinity", "1e400", "-1e400", "1e9999999999", juce::String::repeatedString ("9", 30) + "e999",
        juce::String ("1") + juce::String::repeatedString ("0", 400), "", "fast", "1.5s", "0x10", juce::String::repeatedString ("x", 1 << 20),
        infinity, -infinity, std::numeric_limits<double>::quiet_NaN(), juce::var (list), object ({ { "a", 1 } }),
    };
    // Only a path to a readable regular file loads; the sample's own file is there as
    // "tone.wav", which a relative path would name if it were taken from the working folder.
    const auto tone = makeWavBytes();
    ASSERT_TRUE (scratch.getFile().getChildFile ("tone.wav").replaceWithData (tone.getData(), tone.getSize()));
    // The working folder belongs to the whole process, so it is kept here and restored after the
    // loops.
    const juce::File previousWorkingFolder = juce::File::getCurrentWorkingDirectory();
    scratch.getFile().setAsCurrentWorkingDirectory();
    // The first three lead to the real tone.wav from the working folder, so they are refused for
    // being relative and not for being missing. The last is about 6000 characters long, beyond the
    // 4096 that Linux accepts for a path.
    const juce::var badPaths[] = {
        "tone.wav", "./tone.wav", "../" + scratch.getFile().getFileName() + "/tone.wav", fifo.file.getFullPathName(),
        device.getFullPathName(), scratch.getFile().getFullPathName(), "/" + juce::String::repeatedString ("a/", 3000) + "x.wav",
    };

    const auto wav = makeWavBytes();
    const juce::var goodData = juce::Base64::toBase64 (wav.getData(), wav.getSize());
    using Listener = void (TonvaleEditor::*) (const juce::var&);
    // Places the value under test in one field and leaves the rest valid or absent, so a reaction
    // can be traced to that field.
    struct Event { const char* name; Listener listener; std::function<juce::var (const juce::var&)> payload; };
    const Event events[] = {
        { "param value", &TonvaleEditor::onParamEvent, [] (const juce::var& v) { return object ({ { "id", "volume" }, { "value", v } }); } },
        { "param id", &TonvaleEditor::onParamEvent, [] (const juce::var& v) { return object ({ { "id", v }, { "value", 0.9 } }); } },
        { "noteOn note", &TonvaleEditor::onNoteOnEvent, [] (const juce::var& v) { return object ({ { "note", v } }); } },
        { "noteOn vel", &TonvaleEditor::onNoteOnEvent, [] (const juce::var& v) { return object ({ { "vel", v } }); } },
        { "noteOff note", &TonvaleEditor::onNoteOffEvent, [] (const juce::var& v) { return object ({ { "note", v } }); } },
        { "dropFile name", &TonvaleEditor::onDropFileEvent, [&] (const juce::var& v) { return object ({ { "name", v }, { "data", goodData } }); } },
        { "dropFile data", &TonvaleEditor::onDropFileEvent, [] (const juce::var& v) { return object ({ { "name", "x.wav" }, { "data", v } }); } },
        { "dropPath path", &TonvaleEditor::onDropPathEvent, [] (const juce::var& v) { return object ({ { "path", v } }); } },
        { "resizeTo scale", &TonvaleEditor::onResizeToEvent, [] (const juce::var& v) { return object ({ { "scale", v } }); } },
        { "newsDismiss id", &TonvaleEditor::onNewsDismissEvent, [] (const juce::var& v) { return object ({ { "id", v } }); } },
    };

    // Note 60 is held, so a note-off that took a value as 60 would show.
    editor.onNoteOnEvent (parse (R"({"note":60})"));
    // Takes the note-on out of the queue but leaves the note held. From here on the queue is empty
    // until an event adds to it.
    takeQueuedNotes (processor.keyboardState);
    // Taken once for all the cases, so a change that slipped through would also fail every case
    // after it.
    const auto before = observe();
    for (const auto& e : events)
        for (const auto& v : meaningless)
        {
            // JUCE's text of a NaN is undefined behaviour, so the trace names it itself.
            const auto shown = v.isDouble() && ! std::isfinite ((double) v) ? juce::String ((double) v > 0 ? "inf" : "non-finite")
                                                                             : v.toString().substring (0, 60);
            SCOPED_TRACE (std::string (e.name) + " = " + shown.toStdString());
            (editor.*e.listener) (e.payload (v));
            EXPECT_TRUE (observe() == before);
            // For "noteOn vel" this means that a meaningless velocity silences the note, whereas a
            // missing one plays at the default.
            EXPECT_TRUE (takeQueuedNotes (processor.keyboardState).empty());
        }
    for (const auto& v : badPaths)
    {
        SCOPED_TRACE ("dropPath path = " + v.toString().substring (0, 60).toStdString());
        editor.onDropPathEvent (object ({ { "path", v } }));
        EXPECT_TRUE (observe() == before);
    }
    previousWorkingFolder.setAsCurrentWorkingDirectory();
    expectOnlyFiniteValuesSaved();
    EXPECT_FALSE (fifo.opened.load());
}

TEST_F (HostilePayloads, NumbersBeyondEveryRangeAreHeldToIt)
{
    // Both are finite, so they are held to a range and not ignored as NaN and infinity are. The
    // first does not fit a float; the second is beyond even a 64-bit integer, whose largest value
    // is about 9.22e18.
    const double huge = 1.0e300, beyondInt = 9.3e18;
    struct Case { const char* what; juce::var payload; std::function<void()> expect; };
    // The expected values are the ends of each range, such as 5000 for fadeIn and -100 for fine.
    // The text case shows that spaces around a number and a plus sign are accepted.
    const Case cases[] = {
        { "param huge", object ({ { "id", "fadeIn" }, { "value", huge } }), [&] { EXPECT_EQ (raw ("fadeIn"), 5000.0f); } },
        { "param huge negative", object ({ { "id", "fine" }, { "value", -huge } }), [&] { EXPECT_EQ (raw ("fine"), -100.0f); } },
        { "param choice beyond int", object ({ { "id", "satMode" }, { "value", beyondInt } }), [&] { EXPECT_EQ (raw ("satMode"), 5.0f); } },
        { "param int below int", object ({ { "id", "fxOrder" }, { "value", -beyondInt } }), [&] { EXPECT_EQ (raw ("fxOrder"), 0.0f); } },
        { "param as a long text", object ({ { "id", "volume" }, { "value", "  +0.25 " } }), [&] { EXPECT_EQ (raw ("volume"), 0.25f); } },
        { "resize huge", object ({ { "scale", huge } }), [&] { EXPECT_EQ (editor.getWidth(), 1800); } },
        { "resize negative", object ({ { "scale", -huge } }), [&] { EXPECT_EQ (editor.getWidth(), 603); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Only the resize cases carry a "scale" field, so its presence picks the listener.
        const bool resize = c.payload.hasProperty ("scale");
        (editor.*(resize ? &TonvaleEditor::onResizeToEvent : &TonvaleEditor::onParamEvent)) (c.payload);
        c.expect();
    }

    // Notes beyond int's range converted a double to int (undefined); now they stay
    // outside 0..127 and play nothing. A huge velocity plays at full velocity.
    for (const double note : { huge, -huge, beyondInt, -beyondInt, 2147483648.0, -2147483649.0 })
    {
        editor.onNoteOnEvent (object ({ { "note", note } }));
        editor.onNoteOffEvent (object ({ { "note", note } }));
        // One drain covers both the note-on and the note-off.
        EXPECT_TRUE (takeQueuedNotes (processor.keyboardState).empty()) << note;
    }
    editor.onNoteOnEvent (object ({ { "note", 61 }, { "vel", huge } }));
    editor.onNoteOnEvent (object ({ { "note", 62 }, { "vel", -huge } }));
    const auto queued = takeQueuedNotes (processor.keyboardState);
    ASSERT_FALSE (queued.empty());
    // Note 61 was queued first, so it stands at index 0 whatever the negative velocity made of
    // note 62.
    EXPECT_EQ (queued[0].note, 61);
    EXPECT_EQ (queued[0].velocity, 127);
    expectOnlyFiniteValuesSaved();
}

TEST_F (HostilePayloads, EventsWithoutPayloadActAsWithAnEmptyOne)
{
    juce::Array<juce::var> list;
    list.add ("x");
    // None of these may matter to events that read no payload, not even the object whose fields
    // would mean something to the parameter and resize events.
    const juce::var payloads[] = { "nan", std::numeric_limits<double>::infinity(), juce::var (list),
                                   object ({ { "scale", "nan" }, { "id", "volume" }, { "value", "nan" } }),
                                   juce::String::repeatedString ("x", 1 << 16) };
    using Listener = void (TonvaleEditor::*) (const juce::var&);
    // "openFile" is left out: it opens the system's dialog, and it reads no payload either.
    const std::pair<const char*, Listener> events[] = {
        { "demo", &TonvaleEditor::onDemoEvent },       { "clear", &TonvaleEditor::onClearEvent },
        { "resetAll", &TonvaleEditor::onResetAllEvent }, { "ready", &TonvaleEditor::onReadyEvent },
        { "newsOpen", &TonvaleEditor::onNewsOpenEvent }, { "openUrl", &TonvaleEditor::onOpenUrlEvent },
    };
    for (const auto& [name, listener] : events)
    {
        SCOPED_TRACE (name);
        const auto start = observe();
        (editor.*listener) (parse ("{}"));
        // The effect of one event with an empty payload is the yardstick: every other payload must
        // add the same number of loads and links and leave the same parameters and size.
        const auto once = observe();
        auto previous = once;
        for (const auto& payload : payloads)
        {
            (editor.*listener) (payload);
            auto now = observe();
            // Each demo, clear or link is one more of the same.
            EXPECT_EQ (now.generation - previous.generation, once.generation - start.generation);
            EXPECT_EQ (now.links - previous.links, once.links - start.links);
            // Asserted, because the name is read through the pointer next. Names are compared and
            // not pointers, as running the demo again may bring a new record.
            ASSERT_EQ (now.sample == nullptr, once.sample == nullptr);
            if (now.sample != nullptr)
            {
                EXPECT_EQ (now.sample->name, once.sample->name);
            }
            // Stored before the fields below are overwritten, so the next round measures its step
            // from the true counts.
            previous = now;
            // The counters and the sample have been checked above, so they are set equal and the
            // comparison is left with the parameters and the window size.
            now.generation = once.generation;
            now.links = once.links;
            now.sample = once.sample;
            EXPECT_TRUE (now == once);
        }
    }
    // Without a recorded link the loop below would check nothing.
    ASSERT_FALSE (links.empty());
    for (const auto& address : links)
        EXPECT_EQ (address, juce::String (kestrand::makerHomePage));
    expectOnlyFiniteValuesSaved();
}

TEST (PageNavigation, OnlyOurOwnPageMayLoad)
{
    const auto root = juce::WebBrowserComponent::getResourceProviderRoot();
    for (const auto& own : { root, root + "index.html", root + "?x=1" })
        EXPECT_TRUE (isOwnPageAddress (own)) << own;
    // Near misses of our address: another scheme, a host that merely begins like ours, and other
    // letter case. The empty page is refused here too; only the guard tested below lets it
    // through, and only at the start.
    for (const char* other : { "https://kestrand-audio.example/", "http://juce.backend/", "juce://juce.backend.example/",
                               "juce://juce.backendx/", "file:///etc/passwd", "data:text/html,<script>1</script>",
                               "javascript:alert(1)", "about:srcdoc", "about:blank", "", "JUCE://JUCE.BACKEND" })
        EXPECT_FALSE (isOwnPageAddress (other)) << other;
}

// The addresses the web view asks about, in order, and the guard's answers: JUCE's
// empty page only before ours, our page again and again (reloads), nothing else ever.
TEST (PageNavigation, TheEmptyPageOnlyBeforeOurs)
{
    const auto root = juce::WebBrowserComponent::getResourceProviderRoot();
    const struct
    {
        const char* name;
        std::vector<std::pair<juce::String, bool>> asked;
    } cases[] = {
        { "start-up", { { "about:blank", true }, { root, true } } },
        { "back after our page", { { "about:blank", true }, { root, true }, { "about:blank", false }, { root, true } } },
        { "our page first", { { root, true }, { "about:blank", false } } },
        { "elsewhere never", { { "https://kestrand-audio.example/", false }, { "about:blank", true }, { "about:srcdoc", false },
                               { root + "index.html", true }, { "data:text/plain,x", false }, { "about:blank", false } } },
    };
    for (const auto& c : cases)
    {
        // The guard remembers whether our page has been asked for, so each sequence needs a new
        // one.
        PageNavigationGuard guard;
        for (const auto& [address, allowed] : c.asked)
            EXPECT_EQ (guard.allows (address), allowed) << c.name << ": " << address;
    }
}
