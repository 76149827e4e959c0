// Anchor of the game library; the game's components register themselves from
// their own sources.
namespace game {
int GameModuleAnchor() { return 0; }
}  // namespace game
