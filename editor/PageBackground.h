#pragma once

#include <cstdint>

// The page's background (its --bg token), which the editor and the web view also show
// wherever the page has not painted yet, so that no light frame comes before it.
constexpr std::uint32_t pageBackgroundArgb = 0xff060708;
