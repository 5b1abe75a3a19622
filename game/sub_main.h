#pragma once

#include <array>
#include <cstdint>

#include <QString>

namespace game {

// Flags as the design keeps them: 16-bit, -1 True and 0 False.
constexpr std::int16_t kTrue = -1;
constexpr std::int16_t kFalse = 0;

// Module sub_main: the shared game variables, one instance per program run. Arrays are
// used from index 1; entry 0 is a spare (for the categories, the all-categories entry).
struct SubMain {
    std::array<QString, 51> CategoryName;
    std::array<QString, 51> CategoryPrefix;
    std::int16_t CategoryCount = 0;
    std::int16_t SelectedCategory = 0;
    std::array<QString, 5> PlayerName;
    std::array<std::int16_t, 5> Score{};
    std::int16_t PlayerCount = 0;
    std::int16_t CurrentPlayer = 0;
    std::int16_t PairCount = 0;
    std::int16_t CardCount = 0;
    std::int16_t TimedGame = kFalse;
    QString TimeLimitText;
    QString ClockStartText;
    std::int16_t IntermittentShuffle = kFalse;
    std::array<std::int16_t, 43> CardTurnCount{};
};

} // namespace game
