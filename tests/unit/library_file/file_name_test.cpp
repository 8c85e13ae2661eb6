// The name of a server's library file: readable, apart from every other server's, and never
// a path that leaves the folder or passes the limit on a name, whatever the address.

#include "library_file/file_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using library_file::FileName;

TEST(LibraryFileName, KeepsTheAddressReadableAndSafe) {
  const std::string addresses[] = {
      "tcp localhost:6600",
      "unix /run/mpd/socket",
      "unix @mpd",
      "tcp [::1]:6600",
      "unix ../../../etc/passwd",
      "..",
      "",
      std::string(1000, '/'),
      "tcp höst\n\x1b[31m:6600",
  };
  std::set<std::string> names;
  for (const std::string& address : addresses) {
    const std::string name = FileName(address);
    EXPECT_TRUE(name.starts_with("library-") && name.ends_with(".bin")) << name;
    EXPECT_LE(name.size(), 100u) << name;
    for (const char c : name)
      EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')
          << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), std::size(addresses));
  EXPECT_TRUE(FileName("tcp localhost:6600").starts_with("library-tcp_localhost_6600-"));
  // Addresses that read alike once made safe still get files of their own.
  EXPECT_NE(FileName("unix /a/b"), FileName("unix _a_b"));
  EXPECT_EQ(FileName("tcp localhost:6600"), FileName("tcp localhost:6600"));
}

TEST(LibraryFileName, FolderIsTheProgramsOwnInAnAbsoluteCacheDirectory) {
  struct Case {
    std::string cacheHome, folder;
  };
  const Case cases[] = {
      {"/home/you/.cache", "/home/you/.cache/nalvo"},
      {"/home/you/.cache//", "/home/you/.cache/nalvo"},
      {"/", "/nalvo"},
      {"relative/cache", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(library_file::Folder(c.cacheHome), c.folder) << c.cacheHome;
}

}  // namespace
