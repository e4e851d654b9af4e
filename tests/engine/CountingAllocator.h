#pragma once

// Counts heap calls made by the calling thread between begin and end: every
// operator new and delete, and malloc, calloc, realloc and free, which JUCE's
// containers use directly. Linked only into the allocation-counting test binary,
// where it replaces the global allocation functions.
namespace alloccount
{
struct Counts
{
    long allocations = 0;
    long frees = 0;
};

void begin() noexcept;
Counts end() noexcept;
} // namespace alloccount
