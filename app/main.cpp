// quindle: the game executable. While the game itself is being built this
// only reports that the build works.
#include <cstdio>

int main(int, char**) {
  std::printf("quindle %s: the engine builds; the game is not playable yet.\n", QUINDLE_VERSION);
  return 0;
}
