#pragma once

// What the cover-art lookup tests share: a sink that keeps the notifications, the bytes of a
// file (a cached picture, a fixture image) to compare, and a picture as a server sends it.

#include <cstddef>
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

// One chunk of a picture of `size` bytes in all, as the server answers "readpicture".
inline std::string Chunk(std::size_t size, const std::string& bytes) {
  return "size: " + std::to_string(size) +
         "\ntype: image/jpeg\nbinary: " + std::to_string(bytes.size()) + "\n" + bytes + "\n";
}

}  // namespace rendertest
