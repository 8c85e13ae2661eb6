#include "globals/globals.h"

namespace globals {

std::unique_ptr<mpd::Connection> Conn;
std::unique_ptr<client::FileNode> DirTreeRoot;
client::FileNode* DirTree = nullptr;
std::vector<std::string> ArtistTreeContent;

}  // namespace globals
