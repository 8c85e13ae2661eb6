/*
 * Builds the names of a server's library file and of the program's cache folder from plain
 * strings, touching no file system.
 */
#include "library_file/file_name.h"

#include <cstdio>
#include <span>

#include "library_file/checksum.h"

namespace library_file {
namespace {

// Enough of the address to tell the files apart by eye.
constexpr std::size_t kReadablePart = 48;

bool KeptAsItIs(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

}  // namespace

std::string FileName(std::string_view server) {
  std::string name = "library-";
  // Each byte is tested on its own, so every byte of a non-ASCII character becomes its own "_".
  for (const char c : server.substr(0, kReadablePart)) name += KeptAsItIs(c) ? c : '_';
  char hash[24];
  // "-" plus 16 hex digits plus the terminator takes 18 bytes, well within the buffer.
  std::snprintf(hash, sizeof hash, "-%016llx",
                static_cast<unsigned long long>(Checksum(std::as_bytes(std::span(server)))));
  return name + hash + ".bin";
}

std::string Folder(std::string_view cacheHome) {
  if (!cacheHome.starts_with('/')) return {};
  while (cacheHome.size() > 1 && cacheHome.ends_with('/')) cacheHome.remove_suffix(1);
  return std::string(cacheHome) + (cacheHome == "/" ? "" : "/") + "nalvo";
}

}  // namespace library_file
