#include "NewsFeed.h"

#include "NewsRequest.h"

namespace kestrand
{
namespace
{
constexpr int shutdownWaitMs = 7000;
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
    : onNews (std::move (onNewsChanged))
{
    const auto address = juce::URL (endpoint).withParameter ("product", "tonvale").withParameter ("v", "1.0.0");
    request = std::make_unique<NewsRequest> (address, [feed = juce::WeakReference<NewsFeed> (this)] (juce::var items)
    {
        juce::MessageManager::callAsync ([feed, items = std::move (items)]
        {
            if (auto* f = feed.get())
                f->handleItems (items);
        });
    });
}

NewsFeed::~NewsFeed()
{
    request->close (shutdownWaitMs);
    masterReference.clear();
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
