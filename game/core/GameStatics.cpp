#include "game/core/GameStatics.h"

#include <algorithm>
#include <vector>

namespace {

// Filled by static initialisers: a function-local table is made on first use,
// whatever the order in which the translation units start. An entry that was
// unregistered stays, empty, so the numbers handed out stay valid.
std::vector<std::function<void()>>& Table() {
  static std::vector<std::function<void()>> table;
  return table;
}

}  // namespace

void GameStatics::ResetAll() {
  for (auto& reset : Table())
    if (reset) reset();
}

size_t GameStatics::Register(std::function<void()> reset) {
  Table().push_back(std::move(reset));
  return Table().size() - 1;
}

void GameStatics::Unregister(size_t id) {
  if (id < Table().size()) Table()[id] = nullptr;
}

size_t GameStatics::Count() {
  return static_cast<size_t>(std::count_if(Table().begin(), Table().end(), [](const auto& r) { return r != nullptr; }));
}
