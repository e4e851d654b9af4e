#include "NewsFeed.h"

#include <mutex>
#include <optional>

namespace kestrand
{
namespace
{
constexpr int connectionTimeoutMs = 5000;
constexpr int shutdownWaitMs = 7000;
// After a cut-off the request ends within one step of libcurl's wait (under a second).
constexpr int cutOffWaitMs = 3000;
constexpr int maxDismissedIds = 50;
constexpr const char* dismissedKey = "dismissed";
constexpr const char* testItemId = "test";

juce::var makeTestItem()
{
    auto* item = new juce::DynamicObject();
    item->setProperty ("id", testItemId);
    item->setProperty ("kind", "update");
    item->setProperty ("title", "Version 1.1 is out");
    item->setProperty ("body", "Test message (KESTRAND_NEWS_TEST=1). Faster loading and two new effects.");
    item->setProperty ("url", makerHomePage);
    return juce::var (item);
}

// The reply's keys, made once: an Identifier made from text looks itself up in JUCE's
// global pool, which a reply of many entries would do for every one of them.
const juce::Identifier& key (int index)
{
    static const juce::Identifier keys[] = { "id", "kind", "title", "body", "url" };
    return keys[index];
}
enum { idKey, kindKey, titleKey, bodyKey, urlKey };

// A reply field as text. juce::var would write an object or an array as its type and
// memory address, which is no text of the reply's; those read as empty.
juce::String textOf (const juce::var& entry, int keyIndex)
{
    const auto* object = entry.getDynamicObject();
    if (object == nullptr)
        return {};
    const auto& value = object->getProperty (key (keyIndex));
    if (value.isObject() || value.isArray() || value.isBinaryData() || value.isMethod())
        return {};
    return value.toString();
}

// Reads the body, or gives nothing when it grows past the limit: the reply is outside
// input and may be of any length.
std::optional<juce::String> readBody (juce::InputStream& stream)
{
    juce::MemoryOutputStream body;
    char buffer[8192];
    while (! stream.isExhausted())
    {
        const auto n = stream.read (buffer, (int) sizeof (buffer));
        if (n <= 0)
            break;
        if (body.getDataSize() + (size_t) n > (size_t) maxNewsReplyBytes)
            return std::nullopt;
        body.write (buffer, (size_t) n);
    }
    return juce::String::createStringFromData (body.getData(), (int) body.getDataSize());
}

// Whether JSON text nests arrays and objects deeper than the limit. Brackets inside
// strings (either quote, as JUCE's parser accepts both) do not count.
bool nestsTooDeep (const juce::String& text)
{
    int depth = 0;
    juce::juce_wchar quote = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (quote != 0)
        {
            if (c == '\\')
            {
                if (p.isEmpty())
                    break;
                p.getAndAdvance();
            }
            else if (c == quote)
            {
                quote = 0;
            }
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxNewsReplyNesting)
                return true;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }
    return false;
}
} // namespace

// The one request's stream, reachable from the message thread so that a request still
// running when the destructor's wait ends can be cancelled (libcurl then returns within
// one step) instead of being killed with its thread.
class NewsRequest
{
public:
    bool attach (juce::WebInputStream& s)
    {
        const std::scoped_lock hold (lock);
        if (cut)
            return false;
        stream = &s;
        return true;
    }

    void detach()
    {
        const std::scoped_lock hold (lock);
        stream = nullptr;
    }

    void cutOff()
    {
        const std::scoped_lock hold (lock);
        cut = true;
        if (stream != nullptr)
            stream->cancel();
    }

private:
    std::mutex lock;
    juce::WebInputStream* stream = nullptr;
    bool cut = false;
};

juce::PropertiesFile::Options newsSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "news";
   #if JUCE_LINUX || JUCE_BSD
    // JUCE would put the maker's folder straight into the home folder here; its own
    // standalone settings go to ~/.config, the user's application-data folder.
    options.folderName = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile ("Kestrand Audio").getFullPathName();
   #else
    options.folderName = "Kestrand Audio";
   #endif
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    return options;
}

juce::var itemsFromNewsReply (const juce::String& body)
{
    if (nestsTooDeep (body))
        return {};
    return juce::JSON::parse (body).getProperty ("items", {});
}

NewsFeed::NewsFeed (std::function<void (const NewsItem*)> onNewsChanged, const juce::String& endpoint)
    : onNews (std::move (onNewsChanged)),
      request (std::make_shared<NewsRequest>())
{
    const auto address = juce::URL (endpoint).withParameter ("product", "tonvale").withParameter ("v", "1.0.0");
    // One run, after which the pool deletes the job.
    pool.addJob (std::function<void()> ([feed = juce::WeakReference<NewsFeed> (this), address, job = request]
    {
        fetch (feed, address, job);
    }));
}

NewsFeed::~NewsFeed()
{
    if (! pool.removeAllJobs (true, shutdownWaitMs))
    {
        request->cutOff();
        pool.removeAllJobs (true, cutOffWaitMs);
    }
    masterReference.clear();
}

void NewsFeed::fetch (juce::WeakReference<NewsFeed> feed, juce::URL address, std::shared_ptr<NewsRequest> job)
{
    juce::var items;
    {
        // The parameters travel in the address: a GET.
        juce::WebInputStream stream (address, false);
        stream.withConnectionTimeout (connectionTimeoutMs);
        if (job->attach (stream) && stream.connect (nullptr) && ! stream.isError())
            if (const auto body = readBody (stream))
                items = itemsFromNewsReply (*body);
        job->detach();
    }

    juce::MessageManager::callAsync ([feed, items = std::move (items)]
    {
        if (auto* f = feed.get())
            f->handleItems (items);
    });
}

void NewsFeed::handleItems (const juce::var& items)
{
    const auto dismissed = loadDismissed();
    // The candidates are the test item (when asked for), then the reply's entries in
    // order; they are walked where they lie rather than copied into one list first.
    const auto choose = [&] (const juce::var& entry)
    {
        const auto id = textOf (entry, idKey);
        if (id.isEmpty() || dismissed.contains (id))
            return false;

        current.id = id;
        current.tag = textOf (entry, kindKey) == "update" ? "UPDATE" : "NEWS";
        current.title = textOf (entry, titleKey);
        current.body = textOf (entry, bodyKey);
        const auto url = textOf (entry, urlKey);
        current.url = url.startsWith ("https://") ? url : juce::String();
        return true;
    };

    const bool testItem = juce::SystemStats::getEnvironmentVariable ("KESTRAND_NEWS_TEST", {}) == "1";
    if (! (testItem && choose (makeTestItem())))
        if (const auto* fetched = items.getArray())
            for (const auto& entry : *fetched)
                if (choose (entry))
                    break;

    if (onNews)
        onNews (getCurrentItem());
}

juce::StringArray NewsFeed::loadDismissed()
{
    auto* file = getSettings();
    if (file == nullptr)
        return {};
    return juce::StringArray::fromTokens (file->getValue (dismissedKey, {}), ",", "");
}

void NewsFeed::dismiss (const juce::String& id)
{
    if (id.isEmpty() || id != current.id)
        return;

    // The test item comes back at every opening, so that its dot can be tried again.
    // An id holding a comma would come back from the stored list as several others
    // (and stretch it past its limit), so such an item is hidden for this feed only.
    if (id != testItemId && ! id.containsChar (','))
    {
        auto list = loadDismissed();
        list.add (id);
        while (list.size() > maxDismissedIds)
            list.remove (0);
        if (auto* file = getSettings())
        {
            file->setValue (dismissedKey, list.joinIntoString (","));
            file->saveIfNeeded();
        }
    }
    current = {};
}

juce::PropertiesFile* NewsFeed::getSettings()
{
    if (settings == nullptr)
        settings = std::make_unique<juce::PropertiesFile> (newsSettingsOptions());
    return settings.get();
}
} // namespace kestrand
