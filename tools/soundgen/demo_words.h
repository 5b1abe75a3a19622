#pragma once

// What the Spoken Words soundset says: every word and the espeak-ng voice that speaks it. The
// generator speaks these; the tests of the generated files read the same table, so they know
// which word each file should be heard as.

#include <array>

namespace demo {

inline constexpr std::array<const char*, 10> kVoices = {"en-us+anika", "en-us+f3", "en",       "en-us+m3",    "en+f2",
                                                         "en-us+m7", "en-us+f4", "en+m2", "en-us+croak", "en+f5"};

struct SpokenWord {
    const char* word;
    int voice; // into kVoices
};

// WORD01 .. WORD24 in order. Words and voices were picked so that every two words part within
// their first quarter second, which is all a quick player hears of them, and so that each
// word is heard as itself: some voices blur a word into another of the set (in one "pepper"
// is heard as "feather", in another "tulip" as "unicorn"), so such a word is given a voice
// that says it clearly.
inline constexpr std::array<SpokenWord, 24> kSpokenWords = {{
    {"apple", 8}, {"balloon", 3}, {"cactus", 4}, {"cookie", 9},
    {"donkey", 4}, {"feather", 7}, {"guitar", 8}, {"hammer", 9},
    {"igloo", 9}, {"kitten", 7}, {"ladder", 1}, {"needle", 5},
    {"otter", 2}, {"pepper", 0}, {"queen", 1}, {"sheep", 6},
    {"snow", 4}, {"star", 2}, {"tulip", 5}, {"umbrella", 6},
    {"unicorn", 6}, {"volcano", 9}, {"walrus", 8}, {"window", 1},
}};

} // namespace demo
