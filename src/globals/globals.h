#pragma once

// Process-wide state that several modules share. Set during start-up on the main thread;
// afterwards DirTree, SearchContentSlice and Matches change only on the event loop, and so
// do SongLibrary and ArtistTreeContent when a library listed anew takes their place; the
// rest is only read. The screen's
// own widgets belong to the event loop (other tasks reach them through Ui->App's update
// queue).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/content_slice.h"
#include "client/files.h"
#include "client/library.h"
#include "client/notification.h"
#include "fuzzymatch/fuzzymatch.h"
#include "mpd/connection.h"

namespace ui {
struct Application;
}

namespace globals {

// The one connection to the server; closed ("close" sent) when it is destroyed.
extern std::unique_ptr<mpd::Connection> Conn;

// The library as last listed (at start-up, then whenever the server's database changed): it
// owns the directory tree (every node, from the root) and the texts of the tree, the artist
// index and the word list. DirTree is the directory the file view shows (starts at the root).
extern std::unique_ptr<client::Library> SongLibrary;
extern client::FileNode* DirTree;

// The search bar's autocomplete word list, made from the artist index with the library:
// views of its texts.
extern std::vector<std::string_view> ArtistTreeContent;

// The last library search's result list, which the search view shows; replaced by the next
// search.
extern client::ContentSlice SearchContentSlice;

// The live filter's ranking of the shown folder's entries; empty while no filter runs.
extern fuzzymatch::Matches Matches;

// The screen record: the application object and the widgets the program talks to.
extern std::shared_ptr<ui::Application> Ui;

// The notification service the views report to. Start-up owns it; null before it exists
// (messages are then dropped).
extern client::NotificationSink* Notify;

}  // namespace globals
