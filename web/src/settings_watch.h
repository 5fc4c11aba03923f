#pragma once

#include <string>

#include "store/fact_store.h"

namespace web {

// Tells the page whether the settings (what a quit stores: app::kept_at_quit) differ from
// those the run began with, so that it can warn before a reload or a closed tab loses them:
// the browser keeps them only from a quit.
class SettingsWatch {
 public:
  explicit SettingsWatch(const store::FactStore& facts) : facts_(facts) {}

  // The first call takes the settings as they are; each later one tells the page when they
  // have come to differ from those, or are the same again.
  void check();

 private:
  std::string settings_text() const;

  const store::FactStore& facts_;
  bool started_ = false;
  bool changed_ = false;
  std::string first_;
};

}  // namespace web
