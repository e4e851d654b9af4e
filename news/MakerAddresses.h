#pragma once

// The maker's web addresses, kept in one place. No public site exists yet, so they
// point at the reserved example domain, which never resolves to a real server.
namespace kestrand
{
// Opened by the page's "openUrl" event; the link of the test news item.
inline constexpr const char* makerHomePage = "https://kestrand-audio.example/";

// Asked for news items once per editor opening.
inline constexpr const char* newsEndpoint = "https://kestrand-audio.example/v1/news";
} // namespace kestrand
