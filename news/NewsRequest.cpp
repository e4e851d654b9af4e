#include "NewsRequest.h"

#include "KeepCodeLoaded.h"
#include "NewsFeed.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>

namespace kestrand
{
namespace
{
constexpr int connectionTimeoutMs = 5000;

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
} // namespace

// What the request's thread and its closer share. It lives as long as the longest of
// them: a request that is let go frees it on its own thread.
struct NewsRequest::Shared
{
    explicit Shared (Delivery d) : deliver (std::move (d)) {}

    bool attach (juce::WebInputStream& s)
    {
        const std::scoped_lock hold (lock);
        if (closed)
            return false;
        stream = &s;
        return true;
    }

    void detach()
    {
        const std::scoped_lock hold (lock);
        stream = nullptr;
    }

    // May wait as long as libcurl holds the stream's lock: never on the closer's thread.
    void cutOff()
    {
        const std::scoped_lock hold (lock);
        if (stream != nullptr)
            stream->cancel();
    }

    void run (const juce::URL& address)
    {
        juce::Thread::setCurrentThreadName ("News feed");
        juce::var items;
        {
            // The parameters travel in the address: a GET.
            juce::WebInputStream s (address, false);
            s.withConnectionTimeout (connectionTimeoutMs);
            if (attach (s) && s.connect (nullptr) && ! s.isError())
                if (const auto body = readBody (s))
                    items = itemsFromNewsReply (*body);
            detach();
        }

        // Delivered under the lock, so that a close cannot come between the check and
        // the delivery.
        const std::scoped_lock hold (lock);
        if (! closed)
            deliver (std::move (items));
        ended = true;
        endedChanged.notify_all();
    }

    std::mutex lock;
    std::condition_variable endedChanged;
    bool ended = false;
    bool closed = false;
    juce::WebInputStream* stream = nullptr;
    const Delivery deliver;
};

NewsRequest::NewsRequest (const juce::URL& address, Delivery deliver)
    : shared (std::make_shared<Shared> (std::move (deliver)))
{
    try
    {
        thread = std::thread ([s = shared, address] { s->run (address); });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: answered as a request that found no server would be.
        shared->ended = true;
        shared->deliver ({});
    }
}

NewsRequest::~NewsRequest()
{
    close (0);
}

void NewsRequest::close (int waitMs)
{
    if (! thread.joinable())
        return;

    bool ended = false;
    {
        std::unique_lock hold (shared->lock);
        ended = shared->endedChanged.wait_for (hold, std::chrono::milliseconds (waitMs), [this] { return shared->ended; });
        shared->closed = true;
    }
    if (ended)
    {
        thread.join();
        return;
    }

    // Let go: both threads run this module's code after its owner has gone.
    keepCodeLoaded();
    thread.detach();
    try
    {
        std::thread ([s = shared]
        {
            juce::Thread::setCurrentThreadName ("News cut-off");
            s->cutOff();
        }).detach();
    }
    catch (const std::system_error&)
    {
        // Without a thread to cut it off, the request still ends by libcurl's own
        // timeouts, and it delivers nothing.
    }
}
} // namespace kestrand
