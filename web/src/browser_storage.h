#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace web {

// The program's directory in the browser: its files live in IndexedDB between visits. Only
// what is in the directory when flush() runs is kept; reading and writing in between stay in
// memory.
class BrowserStorage {
 public:
  explicit BrowserStorage(std::filesystem::path dir) : dir_(std::move(dir)) {}

  // Makes the directory and fills it with the stored files. On failure (no IndexedDB, as in
  // some private windows) the directory works for this run only; the reason is kept.
  void open();

  // Removes a stored file for good, for a page that asks to start afresh.
  void forget(const std::string& name);

  // Fetches a file that comes with the page (a URL beside it) into the directory for this
  // run only: it is never stored. Nothing happens when the page has no such file.
  void lend(const std::string& url, const std::string& name);

  // Takes the lent files back and stores the directory. An empty string when it was stored,
  // else the reason it was not.
  std::string flush();

  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::string unavailable_;
  std::vector<std::filesystem::path> lent_;
};

}  // namespace web
