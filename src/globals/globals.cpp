/*
 * Defines the shared objects the header declares; the pointers start null and the others empty
 * until start-up fills them.
 */
#include "globals/globals.h"

namespace globals {

std::unique_ptr<mpd::Connection> Conn;
std::unique_ptr<client::Library> SongLibrary;
client::FileNode* DirTree = nullptr;
std::vector<std::string_view> ArtistTreeContent;
client::ContentSlice SearchContentSlice;
fuzzymatch::Matches Matches;
std::shared_ptr<ui::Application> Ui;
client::NotificationSink* Notify = nullptr;

}  // namespace globals
