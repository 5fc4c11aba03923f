// Placeholder until key reading lands.
#include "app/key.h"

namespace app {
Key classify_key(int, int) { return {}; }
Key read_key(console::Console& console) { console.wait_key(); return {}; }
}  // namespace app
