#pragma once

#include "console/console.h"

namespace info {

enum class Page { program_page, notice_page };

// Shows the page in the current window (just cleared by the caller), waits for one whole key
// press and leaves the window blank in its own colour.
void show_info_page(console::Console& console, Page page);

}  // namespace info
