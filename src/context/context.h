#pragma once

namespace console {
class Console;
}
namespace store {
class FactStore;
}
namespace common {
class Random;
}

namespace context {

// What the program's logic works on: the one console, the one fact store and the random
// source. The application shell owns them; everything else borrows them through this.
struct Context {
  console::Console& console;
  store::FactStore& facts;
  common::Random& random;
};

}  // namespace context
