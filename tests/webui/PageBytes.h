#pragma once

#include "BinaryData.h"
#include "PageResources.h"

#include <string>

// The embedded page document as one string of raw bytes.
inline std::string embeddedPage()
{
    return std::string (reinterpret_cast<const char*> (BinaryData::index_html), BinaryData::index_htmlSize);
}

// How often needle occurs in haystack (non-overlapping).
inline int countOf (const std::string& haystack, const std::string& needle)
{
    int n = 0;
    for (auto at = haystack.find (needle); at != std::string::npos; at = haystack.find (needle, at + needle.size()))
        ++n;
    return n;
}
