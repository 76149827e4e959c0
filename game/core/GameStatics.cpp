#include "game/core/GameStatics.h"

#include <map>

namespace {

// Filled by static initialisers: a function-local table is made on first use,
// whatever the order in which the translation units start.
std::map<std::string, std::function<void()>>& Table() {
  static std::map<std::string, std::function<void()>> table;
  return table;
}

}  // namespace

void GameStatics::ResetAll() {
  for (auto& [owner, reset] : Table()) reset();
}

bool GameStatics::Register(const std::string& owner, std::function<void()> reset) {
  Table()[owner] = std::move(reset);
  return true;
}

std::vector<std::string> GameStatics::Owners() {
  std::vector<std::string> names;
  for (auto& [owner, reset] : Table()) names.push_back(owner);
  return names;
}
