/*
 * Makes a uniquely named directory with mkdtemp and removes it recursively when its owner ends. A
 * move hands the path over and leaves the source empty; an empty path tells Remove there is
 * nothing to delete.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

namespace testsupport {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string pattern = (base != nullptr && *base != '\0') ? base : "/tmp";
  pattern += "/nalvo-test-XXXXXX";
  // mkdtemp replaces the XXXXXX inside pattern's own buffer, so afterwards pattern names the
  // directory it created.
  if (::mkdtemp(pattern.data()) == nullptr) {
    // A test cannot run without its directory; failing loudly beats writing somewhere shared.
    std::perror("mkdtemp");
    std::abort();
  }
  // Made absolute so that Path() stays right even with a relative TMPDIR and a later change of
  // working directory.
  path_ = std::filesystem::absolute(pattern);
}

TempDir::~TempDir() {
  Remove();
}

TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
  if (this != &other) {
    // The directory this object held is removed before it takes over the other's.
    Remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

std::filesystem::path TempDir::Write(const std::filesystem::path& relative,
                                     std::string_view content) const {
  const std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
  return file;
}

void TempDir::Remove() noexcept {
  if (path_.empty()) return;
  std::error_code ec;  // a leftover directory is not worth failing a test over
  std::filesystem::remove_all(path_, ec);
  path_.clear();
}

}  // namespace testsupport
