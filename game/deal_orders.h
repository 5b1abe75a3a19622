#pragma once

#include <vector>

namespace game {

// The seven stored orders in which the deal turns the places of a board face down.
constexpr int kDealOrderCount = 7;

// Order `o` (1 to 7) for a board of `cardCount` cards (20, 30 or 42): the place numbers
// in the order they are dealt. Empty for any other size or number.
std::vector<int> dealOrder(int cardCount, int o);

} // namespace game
