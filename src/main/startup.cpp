#include "main/startup.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cache/cache.h"
#include "client/client.h"
#include "client/files.h"
#include "client/indexed_library.h"
#include "client/library.h"
#include "config/config.h"
#include "config/key_map.h"
#include "globals/globals.h"
#include "main/commands.h"
#include "main/key_handler.h"
#include "main/library_cache.h"
#include "main/library_listing.h"
#include "main/library_refresh.h"
#include "main/library_swap.h"
#include "main/mouse.h"
#include "main/screen_loop.h"
#include "main/search_bar.h"
#include "main/server_address.h"
#include "mpd/connection.h"
#include "notify/notification.h"
#include "render/renderer.h"
#include "term/graphics.h"
#include "ui/app.h"
#include "ui/image_area.h"
#include "ui/player_state.h"
#include "ui/shared.h"
#include "utils/colors.h"
#include "utils/console.h"
#include "views/playlist_view.h"
#include "views/view.h"

namespace app {
namespace {

constexpr std::string_view kPortHint =
    "Make Sure You Mention the Correct MPD Port in the config file.\n";

// A failed step: its red line, the green hint where the cause may be the address, then the
// failure's own text on standard error (which may quote the server: made safe to print).
// False, for the step to return.
bool Fail(std::string_view redLine, bool withPortHint, std::string_view reason) {
  utils::Print("RED", redLine);
  if (withPortHint) utils::Print("GREEN", kPortHint);
  utils::PrintReason(stderr, reason);
  return false;
}

// Closes the shared connection ("close", then the socket) however the program ends.
struct ConnectionCloser {
  ~ConnectionCloser() {
    if (globals::Conn) globals::Conn->Close();
  }
};

// Unhooks the services from every module before they go away, so that nothing sends to a
// service that has shut down.
struct ServiceUnhooker {
  ~ServiceUnhooker() {
    FuncMap = CommandTable();
    globals::Notify = nullptr;
    client::SetNotificationServer(nullptr);
    render::SetNotificationServer(nullptr);
    ui::ConnectRenderer(nullptr);
    ui::SetImageAreaListener(nullptr);
    term::Graphics().SetListener(nullptr);
    term::Graphics().SetWake(nullptr);
  }
};

// Module initialisation: directories, defaults (which need MPD's own configuration file)
// and the key tables; then the configuration file. False, said why, without MPD's file.
bool ReadConfiguration() {
  if (auto init = config::Init(); !init) {
    std::fputs("No Config File for mpd Found\n", stdout);
    // A server elsewhere, or one set up system-wide, leaves the user with no such file;
    // an empty one is enough, which nobody would guess.
    std::fprintf(stdout,
                 "Create %s: a music_directory line in it enables embedded covers; "
                 "it may otherwise be empty.\n",
                 utils::VisibleControls(config::MpdConfPath()).c_str());
    std::fprintf(stdout, "%s\n", utils::VisibleControls(init.error().message).c_str());
    return false;
  }
  config::ReadConfig();
  return true;
}

// The shared connection into globals::Conn: to the server the configuration file names, else
// MPD_HOST and MPD_PORT; a password goes out first of all.
bool OpenConnection() {
  const mpd::Address address = ServerAddress(ReadServerSettings());
  auto connection = mpd::Connection::Open(address);
  if (!connection)
    return Fail("Could Not Connect to MPD Server\n", true, connection.error().message);
  globals::Conn = std::move(*connection);
  return true;
}

// Sets the connection's limits and hands it to the modules that ask the server.
void SetUpConnection(mpd::Connection& conn) {
  LimitRequests(conn);
  client::SetConnection(&conn);
  ui::SetConnection(&conn);
  render::SetConnection(&conn);
}

void HookRenderer(render::Renderer& renderer) {
  ui::ConnectRenderer(&renderer);
  ui::SetImageAreaListener([raw = &renderer] { raw->AreaChanged(); });
}

// The screen record into globals::Ui; the terminal is taken over only when the loop runs.
ui::Application& MakeScreen(render::Renderer& renderer) {
  globals::Ui = ui::NewApplication(MakeTerminalScreen);
  notify::ConnectUI(globals::Ui);
  ui::Application& screen = *globals::Ui;
  // Pictures the terminal draws itself: the screen asks what it can draw when it starts, the
  // renderer hears the answer, and each picture it hands over is written after a frame.
  term::Graphics().SetProbeWanted(render::WantsTerminalGraphics(render::CoverProtocolFromConfig()));
  term::Graphics().SetListener([raw = &renderer] { raw->AreaChanged(); });
  term::Graphics().SetWake([app = screen.App.get()] { app->Draw(); });
  return screen;
}

// The globals hold an empty library until the listed one is swapped in, so that what reads
// them before (the file view's folder, the search bar's words) finds nothing to show.
void InstallEmptyLibrary() {
  auto empty = std::make_unique<client::Library>();
  empty->Finish();
  client::IndexedLibrary indexed = client::IndexLibrary(std::move(empty));
  InstallLibrary(indexed);
  globals::DirTree = &globals::SongLibrary->Root();
}

// What the first frame shows besides the library: the current song and the status, whose
// refusal stops the program here, before the screen depends on them, and the queue into the
// main table. The status comes first so that the queue read after it carries its version:
// the first frame, which asks the status again, reads the queue again only if it changed.
bool ReadPlayer(mpd::Connection& conn, ui::Application& screen) {
  const ui::PlayerState::Replies& player = ui::PLAYER().Current(conn);
  if (!player.song)
    return Fail("Could Not Retrieve the Current Song\n", false, player.song.error().message);
  if (!player.status)
    return Fail("Could Not Get the MPD Status\n", false, player.status.error().message);
  views::PLAYLIST_VIEW.Update(*screen.ExpandedView);
  return true;
}

void HookNotifications(notify::NotificationServer& notifications) {
  globals::Notify = &notifications;
  client::SetNotificationServer(&notifications);
  render::SetNotificationServer(&notifications);
}

// Starts the renderer on the song playing now (as ReadPlayer read it), or on the stopped
// picture.
void StartRenderer(render::Renderer& renderer) {
  const core::Result<mpd::Reply>& currentSong = ui::PLAYER().Last().song;
  const bool playing = currentSong && !currentSong->empty() && !currentSong->front().Empty();
  renderer.Start(playing ? std::string(currentSong->front().Get("file"))
                         : std::string(render::kStop));
}

// The first view, the main table's draw hook, the commands with their keys, and the
// handlers of the search bar, the main table and the mouse.
void InstallHandlers(mpd::Connection& conn, notify::NotificationServer& notifications,
                     ui::Application& screen) {
  views::SetCurrentView(views::PLAYLIST_VIEW);

  FuncMap = MakeFuncMap(conn, notifications, screen);
  config::GenerateKeyMap(FuncMap.Names());
  InstallSearchBarHandlers(screen, globals::ArtistTreeContent, notifications);
  screen.ExpandedView->SetInputCapture(MakeKeyHandler(FuncMap, conn, notifications));
  InstallMouseHandlers(screen, FuncMap, conn, notifications);
}

}  // namespace

int Run() {
  // A server that hangs up while we write to it is an error the connection reports, not a
  // signal that ends the program with the terminal left in its screen mode.
  std::signal(SIGPIPE, SIG_IGN);
  if (!ReadConfiguration() || !OpenConnection()) return 1;
  ConnectionCloser closer;
  mpd::Connection& conn = *globals::Conn;
  SetUpConnection(conn);
  cache::SetCacheDir(config::GetString("CACHE_DIR"));

  // Declared here, after the closer, so that on the way out the services stop before the
  // connection says goodbye; the unhooker runs first of all.
  std::unique_ptr<render::Renderer> renderer = render::NewRenderer();
  std::unique_ptr<notify::NotificationServer> notifications;
  ServiceUnhooker unhooker;
  HookRenderer(*renderer);
  ui::Application& screen = MakeScreen(*renderer);
  InstallEmptyLibrary();
  // From here on the library follows the server's database. The first one comes beside the
  // screen: from the cache when it kept the server's database as it is (read from now on,
  // while the screen gets ready), else listed (and kept).
  LibraryCache libraryCache(conn.address());
  std::optional<core::Error> unlisted;
  ScreenRefresh refresh(screen, conn.address(), std::string(), &libraryCache);
  if (!ReadPlayer(conn, screen)) return 1;

  notifications = notify::NewNotificationServer();
  notifications->Start();
  // Before the renderer starts, so that it can report from its first picture on.
  HookNotifications(*notifications);
  StartRenderer(*renderer);

  InstallHandlers(conn, *notifications, screen);
  refresh.ListFirst([&unlisted, &screen](const core::Error& why) {
    unlisted = why;
    screen.App->RequestStop();
  });
  const int status = RunScreen(screen, conn);
  // The terminal is restored by now: the lines read as they did before the screen.
  if (unlisted) {
    Fail("Could Not Generate the File Map\n", true, unlisted->message);
    return 1;
  }
  return status;
}

}  // namespace app
