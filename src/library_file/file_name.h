#pragma once

// Where a server's library is kept: one file per server in the program's own folder of the
// user's cache directory.

#include <string>
#include <string_view>

namespace library_file {

// "library-<server>.bin" for the server named `server` (its network type and address):
// the name's letters, digits, ".", "-" and "_" as they are and everything else as "_", cut
// short, then a hash of the whole name, so that two servers never share a file and no
// address (a socket path, "..", a name of any length) can make a path that leaves the folder
// or passes the file system's limit on a name.
std::string FileName(std::string_view server);

// The folder of the program's files in the user's cache directory `cacheHome`
// ($XDG_CACHE_HOME, else $HOME/.cache): "<cacheHome>/nalvo". Empty when `cacheHome` is not
// an absolute path, which would put the files wherever the program was started.
std::string Folder(std::string_view cacheHome);

}  // namespace library_file
