#pragma once

// What the cover-art lookup tests share: a sink that keeps the notifications, and the bytes
// of a file (a cached picture, a fixture image) to compare.

#include <filesystem>
#include <string>
#include <vector>

#include "cache/cache.h"
#include "client/notification.h"
#include "support/library_builder.h"

namespace rendertest {

class RecordingSink : public client::NotificationSink {
 public:
  void Send(std::string text) override { sent.push_back(std::move(text)); }
  std::vector<std::string> sent;
};

inline std::string Bytes(const std::filesystem::path& path) {
  return cache::ReadFile(path.string()).value_or("(unreadable)");
}

inline std::string Fixture(const char* image) {
  return Bytes(testsupport::FixturePath("images") / image);
}

}  // namespace rendertest
