#include <cstdio>

int main() {
  std::puts("kavrin: the game is not built yet");
  return 0;
}
