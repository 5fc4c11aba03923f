// Placeholder until the pages land.
#include "info/info_pages.h"

namespace info {
void show_info_page(console::Console& console, Page) { console.wait_key(); }
}  // namespace info
