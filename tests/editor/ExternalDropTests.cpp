#include "EditorFixture.h"
#include "ExternalDrop.h"

namespace
{
juce::String json (const juce::var& v)
{
    return juce::JSON::toString (v, juce::JSON::FormatOptions{}.withSpacing (juce::JSON::Spacing::none));
}

struct ExternalDrops : EditorFixture
{
    juce::StringArray passed; // each payload handed to the page, as JSON

    ExternalDrops()
    {
        editor.passDropToPage = [this] (const juce::var& payload) { passed.add (json (payload)); };
    }
};
} // namespace

TEST_F (ExternalDrops, EveryStepOfAFileOrTextDragReachesThePage)
{
    // Any drag is taken, a text file's or a word's too: the page tells the user why it
    // does not load it, and it can only do so for a drag it hears of.
    EXPECT_TRUE (editor.isInterestedInFileDrag ({ "/home/u/notes.txt" }));
    EXPECT_TRUE (editor.isInterestedInTextDrag ("hello"));

    editor.fileDragEnter ({ "/home/u/Kick A.wav" }, 10, 10);
    editor.fileDragExit ({ "/home/u/Kick A.wav" });
    editor.fileDragEnter ({ "/home/u/Kick A.wav" }, 10, 10);
    editor.filesDropped ({ "/home/u/Kick A.wav", "/home/u/b.wav" }, 20, 20);
    editor.textDragEnter ("hello", 1, 1);
    editor.textDragExit ("hello");
    editor.textDropped ("hello", 1, 1);

    const juce::StringArray expected {
        R"({"phase":"enter"})",
        R"({"phase":"leave"})",
        R"({"phase":"enter"})",
        R"({"phase":"drop","files":["/home/u/Kick A.wav","/home/u/b.wav"],"text":""})",
        R"({"phase":"enter"})",
        R"({"phase":"leave"})",
        R"({"phase":"drop","files":[],"text":"hello"})",
    };
    EXPECT_EQ (passed, expected);
}

TEST (ExternalDropPayload, OnlyAbsolutePathsTravelAsFiles)
{
    // JUCE keeps each line of a dropped uri-list as a "file" with only "file://" taken
    // off: a web link or a file address naming a host is no path of this machine.
    struct Case { juce::StringArray files; juce::String text; const char* expected; };
    const Case cases[] = {
        { { "/a/x.wav" }, {}, R"({"phase":"drop","files":["/a/x.wav"],"text":""})" },
        { { "https://kestrand-audio.example/k.wav" }, {}, R"({"phase":"drop","files":[],"text":"https://kestrand-audio.example/k.wav"})" },
        { { "https://e.example/a", "/a/x.wav", "localhost/b.wav" }, {},
          R"({"phase":"drop","files":["/a/x.wav"],"text":"https://e.example/a\nlocalhost/b.wav"})" },
        { {}, "  /a/y.flac\n", R"({"phase":"drop","files":[],"text":"  /a/y.flac\n"})" },
        { {}, {}, R"({"phase":"drop","files":[],"text":""})" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (json (makeExternalDropPayload (c.files, c.text)), c.expected) << c.expected;
}
