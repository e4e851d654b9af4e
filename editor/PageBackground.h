#pragma once

#include <cstdint>

// The page's background (its --bg token, and the editor's own fallback colour), which
// the web view shows wherever the page has not painted yet, so that no light frame
// comes before the page.
constexpr std::uint32_t pageBackgroundArgb = 0xff060708;
