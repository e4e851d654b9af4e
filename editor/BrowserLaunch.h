#pragma once

#include <juce_core/juce_core.h>

// Every address the editor opens goes through here. On Linux, JUCE's
// URL::launchInDefaultBrowser hands the address to "sh -c" inside double quotes, so
// "$(...)" or backticks in it would run as commands; an address from a news reply is
// outside input. This starts the opener with the address as its one argument (an
// argument list, no shell), and only for an address that looks safe to pass on.

// True for an "https://" address (exact, lower-case scheme) without spaces, quotes,
// backslashes or control characters, none of which a valid address holds unencoded.
bool isSafeAddressToOpen (const juce::String& address);

// Opens the address in the default browser through the opener program (xdg-open on
// Linux, looked up on PATH). Returns false, doing nothing, for an address that is not
// safe to open, or when the opener could not be started.
bool openAddressInBrowser (const juce::String& address, const char* opener = "xdg-open");
