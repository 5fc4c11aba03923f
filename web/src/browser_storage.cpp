#include "browser_storage.h"

#include <emscripten.h>

#include <array>
#include <system_error>

namespace {

// The JavaScript returns 1 on failure and keeps the reason for kavrin_storage_reason(). The
// mount itself is browser_storage.js's, most often begun before main().
// clang-format off
EM_ASYNC_JS(int, kavrin_storage_mount, (const char* dir), {
  var path = UTF8ToString(dir);
  var early = Module.kavrinEarlyMount;
  Module.kavrinEarlyMount = null;
  var earlyHere = early && early.path === path;
  var reason = await (earlyHere ? early.outcome : Module.kavrinMountStorage(path));
  Module.kavrinStorageReason = reason;
  return reason ? 1 : 0;
});
// clang-format on

// clang-format off
EM_ASYNC_JS(int, kavrin_storage_sync, (), {
  var error = await new Promise(function (resolve) { FS.syncfs(false, resolve); });
  Module.kavrinStorageReason = error ? String(error.message || error) : "";
  return error ? 1 : 0;
});
// clang-format on

// clang-format off
EM_JS(void, kavrin_storage_reason, (char* buffer, int size), {
  stringToUTF8(Module.kavrinStorageReason || "unknown", buffer, size);
});
// clang-format on

// The page may have started the fetch already, while the program was loading.
// clang-format off
EM_ASYNC_JS(int, kavrin_storage_fetch, (const char* url, const char* path), {
  try {
    var address = UTF8ToString(url);
    var early = Module.kavrinPrefetched && Module.kavrinPrefetched[address];
    // Dropped once taken, because a response body can be read only once.
    if (early) delete Module.kavrinPrefetched[address];
    var response = await (early || fetch(address));
    // fetch() also resolves for an HTTP error such as 404, so the status needs its own check.
    if (!response.ok) return 0;
    FS.writeFile(UTF8ToString(path), new Uint8Array(await response.arrayBuffer()));
    return 1;
  } catch (e) {
    return 0;
  }
});
// clang-format on

// Empty when the step worked, else why not.
std::string outcome(int failed) {
  if (failed == 0) return {};
  std::array<char, 256> reason{};
  kavrin_storage_reason(reason.data(), static_cast<int>(reason.size()));
  return reason.data();
}

}  // namespace

namespace web {

void BrowserStorage::open() {
  unavailable_ = outcome(kavrin_storage_mount(dir_.c_str()));
  // With no mount the directory may not exist, so it is made in memory for this run.
  if (!unavailable_.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(dir_, ignored);
  }
}

void BrowserStorage::lend(const std::string& url, const std::string& name) {
  const auto target = dir_ / name;
  if (kavrin_storage_fetch(url.c_str(), target.c_str()) != 0) lent_.push_back(target);
}

void BrowserStorage::forget(const std::string& name) {
  std::error_code ignored;
  std::filesystem::remove(dir_ / name, ignored);
  // Stored at once, so the removal lasts even if flush() is never reached. This stores the whole
  // directory, so call it before lend(), or the lent files are stored too.
  if (unavailable_.empty()) outcome(kavrin_storage_sync());
}

std::string BrowserStorage::flush() {
  // Must come before the sync, which stores whatever the directory holds.
  for (const auto& file : lent_) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }
  lent_.clear();
  if (!unavailable_.empty()) return unavailable_;
  return outcome(kavrin_storage_sync());
}

}  // namespace web
