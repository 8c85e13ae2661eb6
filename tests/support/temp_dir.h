#pragma once

// A private temporary directory for one test: created under $TMPDIR (or /tmp) on
// construction and removed with everything in it on destruction. Not thread-safe to share
// while it is being moved; any thread may read Path().

#include <filesystem>
#include <string_view>

namespace testsupport {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory's absolute path; empty after the object was moved from.
  const std::filesystem::path& Path() const { return path_; }

  // Writes `content` to `relative` inside the directory, making its directories, and returns
  // the file's path.
  std::filesystem::path Write(const std::filesystem::path& relative,
                              std::string_view content) const;

 private:
  void Remove() noexcept;

  std::filesystem::path path_;
};

}  // namespace testsupport
