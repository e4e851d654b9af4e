#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <memory>
#include <thread>

namespace kestrand
{
// The feed's one GET of the news endpoint, on a thread of its own, with the reply's
// items handed to a delivery on that thread.
//
// libcurl cannot always be stopped from outside: when its connect timeout fires while
// its resolver thread still waits for a name server, it waits for that lookup while
// holding the stream's lock (tens of seconds with a name server that never answers),
// and cancelling the stream waits for that lock too. So close never cancels on the
// caller's thread: a request still running when the wait is over is let go. It is cut
// off from a thread of its own, ends whenever libcurl lets go, frees itself, and
// delivers nothing.
class NewsRequest
{
public:
    // Called on the request's thread with the items of the reply (void when none came),
    // unless the request has been closed by then.
    using Delivery = std::function<void (juce::var items)>;

    NewsRequest (const juce::URL& address, Delivery deliver);

    // Lets the request go at once unless close has already run.
    ~NewsRequest();

    // Waits up to waitMs for the request to end; returns as soon as it has, or at once
    // when the wait is over. Nothing is delivered after this returns.
    void close (int waitMs);

private:
    struct Shared;
    std::shared_ptr<Shared> shared;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (NewsRequest)
};
} // namespace kestrand
