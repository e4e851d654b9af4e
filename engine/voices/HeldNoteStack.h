#pragma once

#include <algorithm>
#include <array>

// Mono mode's held keys, oldest first, each note number at most once. Fixed
// storage for every MIDI note number: the audio thread pushes and removes notes
// and never touches the heap (juce::Array reallocates when it shrinks after a
// removal, which would put an allocator call on the audio thread).
class HeldNoteStack
{
public:
    static constexpr int capacity = 128;

    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    int operator[] (int index) const noexcept { return notes[(size_t) index]; }
    int getLast() const noexcept { return notes[(size_t) count - 1]; }
    bool contains (int note) const noexcept { return std::find (begin(), end(), note) != end(); }

    // Appends as the newest entry. When full (only possible with note numbers
    // outside MIDI's 0..127), the oldest entry makes room.
    void add (int note) noexcept
    {
        if (count == capacity)
            removeAt (0);
        notes[(size_t) count++] = note;
    }

    void removeAllInstancesOf (int note) noexcept
    {
        count = (int) (std::remove (notes.begin(), notes.begin() + count, note) - notes.begin());
    }

    void clearQuick() noexcept { count = 0; }

    const int* begin() const noexcept { return notes.data(); }
    const int* end() const noexcept { return notes.data() + count; }

private:
    void removeAt (int index) noexcept
    {
        std::copy (notes.begin() + index + 1, notes.begin() + count, notes.begin() + index);
        --count;
    }

    std::array<int, capacity> notes {};
    int count = 0;
};
