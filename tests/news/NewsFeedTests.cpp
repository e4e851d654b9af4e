// The news feed against a real HTTP server on loopback (news_server.py), each test in a
// throw-away HOME so that the dismissed list starts from what the test puts there.
#include "NewsFeed.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <optional>

namespace juce::detail
{
// Declared by hand so that pumpUntil can take messages one at a time. With true it returns at once
// when nothing is waiting, and false then means the queue was empty.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
using kestrand::NewsFeed;
using kestrand::NewsItem;

// Runs the message loop until done() holds or the time is up; true when it held.
template <typename Done>
bool pumpUntil (Done done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // done() is asked before the clock, so a condition that already holds gives true even with a
    // timeout of 0. The clock is read only between messages, so one slow message can carry the
    // wait past its end.
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        // Sleeps only when the queue was empty: waiting messages run back to back, and an idle
        // wait doesn't spin.
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
    }
    return true;
}

void pumpFor (int ms)
{
    // The condition never holds, so the loop runs for the whole time and the false result is
    // expected. Tests use this to give an unwanted extra or late callback the chance to arrive.
    pumpUntil ([] { return false; }, ms);
}

// Runs the server script as a child process and talks to it through files in one folder: "body"
// goes in, "port" and "requests" come out. The constructor returns once the port is known, so
// endpoint() can be used straight away. Failures are reported with ADD_FAILURE because gtest's
// ASSERT macros can't be used in a constructor; the test then carries on.
struct NewsServer
{
    explicit NewsServer (const juce::String& mode, int status = 200, const juce::String& body = {})
    {
        // createTempFile only picks an unused name, so the folder has to be made before anything
        // is written into it.
        folder.createDirectory();
        const auto bodyFile = folder.getChildFile ("body");
        // No UTF-16, no header bytes and no change of line endings: the file holds exactly the
        // text of the case, which matters for the malformed and oversized bodies.
        bodyFile.replaceWithText (body, false, false, nullptr);
        const juce::StringArray command { TONVALE_PYTHON, TONVALE_NEWS_SERVER, folder.getFullPathName(), mode,
                                          juce::String (status), bodyFile.getFullPathName() };
        // Flags of 0 leave the child's output unpiped, so the server can't stall on a pipe that
        // nobody reads.
        if (! process.start (command, 0))
            ADD_FAILURE() << "could not start the news server";
        const auto portFile = folder.getChildFile ("port");
        if (! pumpUntil ([&] { return portFile.existsAsFile(); }, 10000))
            ADD_FAILURE() << "the news server did not start";
        // A missing file reads as empty text, which gives port 0.
        port = portFile.loadFileAsString().getIntValue();
    }

    ~NewsServer()
    {
        // The process is stopped and waited for before its folder goes, so that it isn't still
        // writing there during the delete. The wait is bounded at 2 s.
        process.kill();
        process.waitForProcessToFinish (2000);
        folder.deleteRecursively();
    }

    juce::String endpoint() const { return "http://127.0.0.1:" + juce::String (port) + "/v1/news"; }

    juce::StringArray requests() const
    {
        // Without trimEnd the newline after the last request would add an empty line to the list.
        // A missing file gives an empty list, so size() > 0 means that a request has arrived.
        return juce::StringArray::fromLines (folder.getChildFile ("requests").loadFileAsString().trimEnd());
    }

    juce::File folder = juce::File::createTempFile ("news-server");
    juce::ChildProcess process;
    int port = 0;
};

// What the callback reported: whether it was called, how often, and a copy of the item.
struct Delivery
{
    int calls = 0;
    std::optional<NewsItem> item;

    // The function holds a pointer to this Delivery, which must therefore outlive the feed. The
    // tests declare it before the feed, so the feed is destroyed first.
    std::function<void (const NewsItem*)> callback()
    {
        return [this] (const NewsItem* i)
        {
            ++calls;
            // A null item is stored as nullopt, so only calls tells "reported nothing" from "not
            // called yet". The copy stays valid whatever the feed does with its own item.
            item = i != nullptr ? std::optional<NewsItem> (*i) : std::nullopt;
        };
    }
};

struct NewsFeedTest : ::testing::Test
{
    void SetUp() override
    {
        home.createDirectory();
        // The environment must be in place before a feed or a settings file is opened. An
        // inherited XDG_CONFIG_HOME could lead away from the .config folder that settingsFile()
        // expects, and an inherited KESTRAND_NEWS_TEST could put the test item in front of the
        // server's.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
        unsetenv ("KESTRAND_NEWS_TEST");
    }

    void TearDown() override
    {
        // The environment belongs to the whole process, and TearDown runs even when an ASSERT has
        // ended the test early, so the variable can't leak into the next test.
        unsetenv ("KESTRAND_NEWS_TEST");
        home.deleteRecursively();
    }

    juce::File settingsFile() const { return home.getChildFile (".config/Kestrand Audio/news.settings"); }

    void seedDismissed (const juce::String& list)
    {
        // Opened with the feed's own options, so that the feed reads what is seeded here. Call it
        // before the feed is made.
        juce::PropertiesFile file (kestrand::newsSettingsOptions());
        file.setValue ("dismissed", list);
        // A failed ASSERT returns from this function only; the calling test goes on.
        ASSERT_TRUE (file.save());
    }

    juce::String storedDismissed() const
    {
        juce::PropertiesFile file (kestrand::newsSettingsOptions());
        // The fallback tells a key that was never stored from a stored empty list. A new
        // PropertiesFile is opened for each call, so the answer comes from disk and not from a
        // feed's memory.
        return file.getValue ("dismissed", "<none>");
    }

    // A feed on the server whose reply has been handled.
    std::unique_ptr<NewsFeed> handledFeed (const NewsServer& server, Delivery& delivery)
    {
        auto feed = std::make_unique<NewsFeed> (delivery.callback(), server.endpoint());
        // EXPECT, since ASSERT can't be used in a function that returns a value. After a timeout
        // the caller still gets the feed, so tests check delivery.item before they read it.
        EXPECT_TRUE (pumpUntil ([&] { return delivery.calls > 0; }, 10000)) << "the reply was never handled";
        return feed;
    }

    // Wraps a JSON array as the whole reply: "[]" becomes {"items":[]}.
    static juce::String reply (const juce::String& items) { return R"({"items":)" + items + "}"; }

    juce::File home = juce::File::createTempFile ("news-home");
};

TEST_F (NewsFeedTest, AsksTheEndpointOnceWithProductAndVersionInTheQuery)
{
    NewsServer server ("reply", 200, reply (R"([{"id":"n1","kind":"news","title":"T","body":"B"}])"));
    Delivery delivery;
    auto feed = handledFeed (server, delivery);
    // Keeps the loop running after the first callback, so that a second request or callback would
    // show in the counts below.
    pumpFor (200);
    // The whole list is compared, so an extra request fails as well. endpoint() has no query; the
    // feed adds it.
    EXPECT_EQ (server.requests(), juce::StringArray ("GET /v1/news?product=tonvale&v=1.0.0"));
    EXPECT_EQ (delivery.calls, 1);
    ASSERT_TRUE (delivery.item.has_value());
    EXPECT_EQ (delivery.item->id, "n1");
}

// One reply each: what becomes the current item (or none).
struct ReplyCase
{
    // Also the last part of the gtest name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    int status;
    juce::String body;
    const char* dismissed; // the stored list before the feed opens, or null
    std::optional<NewsItem> expected;
};

// gtest prints a parameter through this operator, so a failure shows the case's name and not a
// dump of the struct.
std::ostream& operator<< (std::ostream& out, const ReplyCase& c) { return out << c.name; }

// The brackets sit inside an item, the items array and the outer object, so the text nests depth +
// 3 levels: depth 2 gives "x":[[]] and five levels in all. Passing maxNewsReplyNesting - 3
// therefore lands exactly on the limit.
juce::String nestedReply (int depth)
{
    return R"({"items":[{"id":"deep","x":)" + juce::String::repeatedString ("[", depth)
         + juce::String::repeatedString ("]", depth) + "}]}";
}

// Expected items list id, tag, title, body and url. In the first row the empty id is passed over
// and "a" is in the stored list "old,a", which leaves "b". Only the exact kind "update" gives the
// tag UPDATE; other or absent kinds give NEWS, and absent texts read as empty. In the last row the
// pad alone is maxNewsReplyBytes long, so the JSON around it takes the reply over that size.
const ReplyCase replyCases[] = {
    { "SkipsEmptyAndDismissedIds", 200, R"({"items":[{"id":"","title":"none"},{"id":"a","title":"A"},{"id":"b","kind":"update","title":"B","body":"b body","url":"https://kestrand-audio.example/b"}]})",
      "old,a", NewsItem { "b", "UPDATE", "B", "b body", "https://kestrand-audio.example/b" } },
    { "DismissedIdsCompareWithCase", 200, R"({"items":[{"id":"A"}]})", "a", NewsItem { "A", "NEWS", "", "", "" } },
    { "KindUpdateInCapitalsIsNews", 200, R"({"items":[{"id":"u","kind":"Update"}]})", nullptr, NewsItem { "u", "NEWS", "", "", "" } },
    { "OtherKeysAreIgnored", 200, R"({"items":[{"id":"k","kind":"feature","extra":[1,2],"title":"<b>T</b>"}],"more":1})", nullptr, NewsItem { "k", "NEWS", "<b>T</b>", "", "" } },
    { "PlainHttpUrlIsDropped", 200, R"({"items":[{"id":"h","url":"http://kestrand-audio.example/"}]})", nullptr, NewsItem { "h", "NEWS", "", "", "" } },
    { "CapitalSchemeUrlIsDropped", 200, R"({"items":[{"id":"h","url":"HTTPS://kestrand-audio.example/"}]})", nullptr, NewsItem { "h", "NEWS", "", "", "" } },
    { "ScriptUrlIsDropped", 200, R"({"items":[{"id":"h","url":"javascript:alert(1)//https://"}]})", nullptr, NewsItem { "h", "NEWS", "", "", "" } },
    { "NumbersReadAsText", 200, R"({"items":[{"id":42,"title":1.5}]})", nullptr, NewsItem { "42", "NEWS", "1.5", "", "" } },
    { "EntriesThatAreNotObjectsAreSkipped", 200, R"({"items":[1,"x",null,[{"id":"in"}],{"id":"ok"}]})", nullptr, NewsItem { "ok", "NEWS", "", "", "" } },
    { "AnObjectIdReadsAsEmpty", 200, R"({"items":[{"id":{"a":1}},{"id":"next","title":{"t":1}}]})", nullptr, NewsItem { "next", "NEWS", "", "", "" } },
    { "ErrorStatusBodyIsStillRead", 500, R"({"items":[{"id":"e","title":"from a 500"}]})", nullptr, NewsItem { "e", "NEWS", "from a 500", "", "" } },
    { "ErrorStatusWithHtmlGivesNothing", 404, "<html><body>Not found</body></html>", nullptr, std::nullopt },
    { "MalformedJsonGivesNothing", 200, R"({"items":[{"id":"a"})", nullptr, std::nullopt },
    { "MissingItemsGivesNothing", 200, R"({"news":[{"id":"a"}]})", nullptr, std::nullopt },
    { "ItemsNotAnArrayGivesNothing", 200, R"({"items":{"id":"a"}})", nullptr, std::nullopt },
    { "ReplyNotAnObjectGivesNothing", 200, R"([{"id":"a"}])", nullptr, std::nullopt },
    { "EmptyBodyGivesNothing", 200, "", nullptr, std::nullopt },
    { "EveryIdDismissedGivesNothing", 200, R"({"items":[{"id":"a"},{"id":"b"}]})", "b,a", std::nullopt },
    { "NestingWithinTheLimitIsRead", 200, nestedReply (kestrand::maxNewsReplyNesting - 3), nullptr, NewsItem { "deep", "NEWS", "", "", "" } },
    // Deep enough to overflow the request thread's stack in JUCE's recursive parser.
    { "VeryDeepNestingGivesNothing", 200, nestedReply (400000), nullptr, std::nullopt },
    { "BracketsInStringsDoNotCount", 200, R"({"items":[{"id":"s","title":")" + juce::String::repeatedString ("[{", 200) + R"(\"'"}]})", nullptr,
      NewsItem { "s", "NEWS", juce::String::repeatedString ("[{", 200) + "\"'", "", "" } },
    { "OversizedReplyGivesNothing", 200, R"({"items":[{"id":"big"}],"pad":")" + juce::String::repeatedString ("x", kestrand::maxNewsReplyBytes) + "\"}", nullptr, std::nullopt },
};

// Each row is a test of its own with a fresh home, so a dismissed list never carries over to the
// next row.
struct NewsReplies : NewsFeedTest, ::testing::WithParamInterface<ReplyCase> {};

TEST_P (NewsReplies, ChooseTheCurrentItem)
{
    const auto& c = GetParam();
    // Seeded before the feed opens. Null leaves no settings file at all, the state of a first
    // start.
    if (c.dismissed != nullptr)
        seedDismissed (c.dismissed);
    NewsServer server ("reply", c.status, c.body);
    Delivery delivery;
    auto feed = handledFeed (server, delivery);
    // A reply that gives no item must also call back exactly once, with null.
    EXPECT_EQ (delivery.calls, 1);
    if (! c.expected.has_value())
    {
        // The text after << is evaluated only when the check fails, that is, when there is an item
        // to read the id from.
        EXPECT_FALSE (delivery.item.has_value()) << delivery.item->id;
        EXPECT_EQ (feed->getCurrentItem(), nullptr);
        return;
    }
    ASSERT_TRUE (delivery.item.has_value());
    // The copy given to the callback and the feed's own current item must both match. The cast
    // gives the two list entries one type.
    for (const NewsItem* item : { static_cast<const NewsItem*> (&*delivery.item), feed->getCurrentItem() })
    {
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->id, c.expected->id);
        EXPECT_EQ (item->tag, c.expected->tag);
        EXPECT_EQ (item->title, c.expected->title);
        EXPECT_EQ (item->body, c.expected->body);
        EXPECT_EQ (item->url, c.expected->url);
    }
}

INSTANTIATE_TEST_SUITE_P (Replies, NewsReplies, ::testing::ValuesIn (replyCases),
                          [] (const auto& test) { return std::string (test.param.name); });

TEST_F (NewsFeedTest, TestItemComesFirstOnlyWhenTheVariableIsExactlyOne)
{
    NewsServer server ("reply", 200, reply (R"([{"id":"a","title":"A"}])"));
    // "01" and " 1" would pass as 1 if read as numbers, and "true" as a switch, so these values
    // show that the text itself is compared. One server answers all the feeds, and each pass opens
    // a new one under the new value.
    for (const char* value : { "1", "true", "01", " 1", "" })
    {
        SCOPED_TRACE (value);
        setenv ("KESTRAND_NEWS_TEST", value, 1);
        Delivery delivery;
        auto feed = handledFeed (server, delivery);
        ASSERT_TRUE (delivery.item.has_value());
        if (juce::String (value) == "1")
        {
            EXPECT_EQ (delivery.item->id, "test");
            EXPECT_EQ (delivery.item->tag, "UPDATE");
            EXPECT_EQ (delivery.item->title, "Version 1.1 is out");
            EXPECT_EQ (delivery.item->body, "Test message (KESTRAND_NEWS_TEST=1). Faster loading and two new effects.");
            EXPECT_EQ (delivery.item->url, kestrand::makerHomePage);
        }
        else
        {
            EXPECT_EQ (delivery.item->id, "a");
        }
    }
}

TEST_F (NewsFeedTest, WithoutAServerOnlyTheTestItemCanShow)
{
    // A port that was free a moment ago: the connection is refused.
    int port = 0;
    {
        // Port 0 lets the system choose a free port, and the end of the block closes the listener
        // again.
        juce::StreamingSocket socket;
        ASSERT_TRUE (socket.createListener (0, "127.0.0.1"));
        port = socket.getBoundPort();
    }
    const auto endpoint = "http://127.0.0.1:" + juce::String (port) + "/v1/news";
    // false has to come first, because the variable stays set once the second pass has set it.
    for (const bool testItem : { false, true })
    {
        SCOPED_TRACE (testItem);
        if (testItem)
            setenv ("KESTRAND_NEWS_TEST", "1", 1);
        Delivery delivery;
        NewsFeed feed (delivery.callback(), endpoint);
        // A refused connection still leads to a callback: with null in the first pass, with the
        // test item in the second.
        ASSERT_TRUE (pumpUntil ([&] { return delivery.calls > 0; }, 10000));
        EXPECT_EQ (delivery.item.has_value(), testItem);
        EXPECT_EQ (feed.getCurrentItem() != nullptr, testItem);
    }
}

TEST_F (NewsFeedTest, DismissalIsRecordedAndSurvivesANewFeed)
{
    NewsServer server ("reply", 200, reply (R"([{"id":"a"},{"id":"b"}])"));
    {
        Delivery delivery;
        auto feed = handledFeed (server, delivery);
        ASSERT_EQ (feed->getCurrentItem()->id, "a");

        // "b" is in the reply but isn't current, and "A" differs from the current id only in case.
        for (const char* other : { "b", "", "A" })
            feed->dismiss (other);
        ASSERT_NE (feed->getCurrentItem(), nullptr) << "a dismissal of another id cleared the item";
        // The file's absence also shows that opening a feed writes no settings.
        EXPECT_FALSE (settingsFile().exists()) << "a dismissal of another id was recorded";

        feed->dismiss ("a");
        EXPECT_EQ (feed->getCurrentItem(), nullptr);
        EXPECT_EQ (delivery.calls, 1) << "dismissing calls the callback";
        feed->dismiss ("a"); // no longer current: nothing more is recorded
    }
    EXPECT_TRUE (settingsFile().existsAsFile());
    EXPECT_EQ (storedDismissed(), "a");

    // The server sends the same two items again; with "a" now stored, "b" is the first one left.
    Delivery next;
    auto feed = handledFeed (server, next);
    ASSERT_TRUE (next.item.has_value());
    EXPECT_EQ (next.item->id, "b");
}

TEST_F (NewsFeedTest, TheTestItemIsNeverRecorded)
{
    setenv ("KESTRAND_NEWS_TEST", "1", 1);
    NewsServer server ("reply", 200, reply (R"([{"id":"a"}])"));
    // The second opening would show "a" if the first dismissal had been stored.
    for (int opening = 0; opening < 2; ++opening)
    {
        Delivery delivery;
        auto feed = handledFeed (server, delivery);
        ASSERT_TRUE (delivery.item.has_value());
        EXPECT_EQ (delivery.item->id, "test") << "opening " << opening;
        feed->dismiss ("test");
        EXPECT_EQ (feed->getCurrentItem(), nullptr);
    }
    EXPECT_EQ (storedDismissed(), "<none>");
}

TEST_F (NewsFeedTest, AnIdWithACommaIsHiddenButNotRecorded)
{
    // Stored, "a,b" would read back as the two ids "a" and "b".
    NewsServer server ("reply", 200, reply (R"([{"id":"a,b"},{"id":"a"}])"));
    // The dismissal lasts only as long as its feed: the second opening shows "a,b" again.
    for (int opening = 0; opening < 2; ++opening)
    {
        Delivery delivery;
        auto feed = handledFeed (server, delivery);
        ASSERT_TRUE (delivery.item.has_value());
        EXPECT_EQ (delivery.item->id, "a,b");
        feed->dismiss ("a,b");
        EXPECT_EQ (feed->getCurrentItem(), nullptr);
    }
    EXPECT_EQ (storedDismissed(), "<none>");
}

TEST_F (NewsFeedTest, TheListKeepsTheNewestFiftyAndRepeats)
{
    juce::StringArray seeded { "dup", "dup" };
    // Two "dup" entries and d3 to d50 make 2 + 48 = 50, a full list.
    for (int i = 3; i <= 50; ++i)
        seeded.add ("d" + juce::String (i));
    seedDismissed (seeded.joinIntoString (","));

    NewsServer server ("reply", 200, reply (R"([{"id":"dup"},{"id":"new"}])"));
    Delivery delivery;
    auto feed = handledFeed (server, delivery);
    ASSERT_EQ (feed->getCurrentItem()->id, "new");
    feed->dismiss ("new");

    // "new" would be the 51st entry, so the oldest one goes. That is the first "dup" only: the
    // second stays, which shows that repeats are counted singly and not merged.
    auto expected = seeded;
    expected.remove (0);
    expected.add ("new");
    const auto stored = juce::StringArray::fromTokens (storedDismissed(), ",", "");
    EXPECT_EQ (stored.size(), 50);
    EXPECT_EQ (stored, expected);
}

TEST_F (NewsFeedTest, ALateAnswerIsDropped)
{
    NewsServer server ("late:700", 200, reply (R"([{"id":"late"}])"));
    Delivery delivery;
    {
        NewsFeed feed (delivery.callback(), server.endpoint());
        // Closes the feed only after the server has logged the request, so that an answer is
        // really outstanding.
        pumpUntil ([&] { return server.requests().size() > 0; }, 5000);
    }
    // The loop runs on after the close, so a callback still on its way would be delivered and
    // counted. delivery sits outside the block to be there for it.
    pumpFor (1500);
    EXPECT_EQ (delivery.calls, 0);
}

// The request's threads that still run: its own, and the name-lookup threads libcurl
// starts from it, which take their name from it. Counted by name, since a sanitizer's
// runtime may start threads of its own at any time.
int requestThreads()
{
    int count = 0;
    // Linux lists each thread of the process as a folder here, with its name in "comm". A thread
    // that ends during the scan reads as empty text and isn't counted.
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().startsWith ("News"))
            ++count;
    return count;
}

// Requests that outlive their close: a server that never answers, one that never stops
// answering, and a name server that never answers (the stuck-resolver lookup linked into
// this test holds the name for longer than the close may wait; libcurl's connect timeout
// then waits for that lookup inside the stream, holding the stream's own lock). Each
// close returns within its wait, a request still running when the wait ends is let go at
// once, nothing arrives later, and the request's threads end once it is over.
struct HangCase
{
    const char* name;
    const char* serverMode; // null: no server, the name lookup hangs
    bool givenTheWholeWait;
};

std::ostream& operator<< (std::ostream& out, const HangCase& c) { return out << c.name; }

const HangCase hangCases[] = {
    { "SilentServer", "silent", false },
    { "DrippingServer", "drip", true },
    { "SilentNameServer", nullptr, true },
};

struct NewsHangs : NewsFeedTest, ::testing::WithParamInterface<HangCase> {};

TEST_P (NewsHangs, ClosingIsBoundedAndNothingArrivesLater)
{
    const auto& c = GetParam();
    // Optional because the name-lookup case runs without a server. The requestStarted lambdas
    // refer to this and to lookups, so both have to stay alive while they are used.
    std::optional<NewsServer> server;
    const auto lookups = home.getChildFile ("lookups");
    juce::String endpoint;
    std::function<bool()> requestStarted;
    if (c.serverMode != nullptr)
    {
        server.emplace (c.serverMode);
        endpoint = server->endpoint();
        requestStarted = [&] { return server->requests().size() > 0; };
    }
    else
    {
        // Longer than the close's wait, and short enough to see the request end.
        setenv ("TONVALE_STUCK_HOSTS", "news.stuck-resolver.test", 1);
        setenv ("TONVALE_STUCK_SECONDS", "10", 1);
        setenv ("TONVALE_STUCK_LOG", lookups.getFullPathName().toRawUTF8(), 1);
        endpoint = "http://news.stuck-resolver.test:8080/v1/news";
        requestStarted = [&] { return lookups.loadFileAsString().contains ("stuck news.stuck-resolver.test"); };
    }

    // The count covers the whole process, so a thread left by an earlier case would spoil the wait
    // for zero further down.
    ASSERT_EQ (requestThreads(), 0) << "an earlier request still runs";
    Delivery delivery;
    auto feed = std::make_unique<NewsFeed> (delivery.callback(), endpoint);
    // Closing before the request is under way would test nothing, so each case first waits for
    // proof from outside the feed: the server's request list or the resolver's log.
    ASSERT_TRUE (pumpUntil (requestStarted, 5000)) << "the request never started";
    const auto start = juce::Time::getMillisecondCounterHiRes();
    feed.reset();
    const auto took = juce::Time::getMillisecondCounterHiRes() - start;
    RecordProperty ("closeMs", (int) took);
    // The close may wait 7 s; the other 300 ms are tolerance for the measurement.
    EXPECT_LT (took, 7000.0 + 300.0);
    // Where the request can't end by itself in time, a close much shorter than 7 s would mean it
    // was let go too early. For the other case only the upper bound is checked.
    if (c.givenTheWholeWait)
    {
        EXPECT_GE (took, 6500.0) << "the running request was not given its wait";
    }

    // The let-go request ends on its own: the dripping reply as soon as it is cut
    // off, the lookup when it returns.
    EXPECT_TRUE (pumpUntil ([&] { return requestThreads() == 0; }, 15000))
        << requestThreads() << " threads of the request are left";
    // Cross-checks the thread count: if it reached zero with the lookup still blocked, it would be
    // missing the thread that does the lookup.
    if (c.serverMode == nullptr)
    {
        EXPECT_TRUE (lookups.loadFileAsString().contains ("unstuck")) << "the lookup had not ended";
    }
    // Anything the request posted while it was ending would be delivered now.
    pumpFor (500);
    EXPECT_EQ (delivery.calls, 0);
    // TearDown doesn't clear these. TONVALE_STUCK_SECONDS may stay, since the resolver reads it
    // only for a listed host.
    unsetenv ("TONVALE_STUCK_HOSTS");
    unsetenv ("TONVALE_STUCK_LOG");
}

INSTANTIATE_TEST_SUITE_P (Hangs, NewsHangs, ::testing::ValuesIn (hangCases),
                          [] (const auto& test) { return std::string (test.param.name); });
} // namespace
