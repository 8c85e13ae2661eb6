#include "main/startup.h"

#include <cstdio>
#include <string_view>

#include "cache/cache.h"
#include "client/artist_tree.h"
#include "client/client.h"
#include "client/files.h"
#include "config/config.h"
#include "globals/globals.h"
#include "main/player_modes.h"
#include "mpd/connection.h"
#include "mpd/listing.h"
#include "utils/colors.h"

namespace app {
namespace {

constexpr std::string_view kPortHint =
    "Make Sure You Mention the Correct MPD Port in the config file.\n";

// A failed step: its red line, the green hint where the cause may be the address, then the
// failure's own text on standard error.
int Fail(std::string_view redLine, bool withPortHint, std::string_view reason) {
  utils::Print("RED", redLine);
  if (withPortHint) utils::Print("GREEN", kPortHint);
  std::fprintf(stderr, "nalvo: %.*s\n", static_cast<int>(reason.size()), reason.data());
  return 1;
}

// Closes the shared connection ("close", then the socket) however start-up ends.
struct ConnectionCloser {
  ~ConnectionCloser() {
    if (globals::Conn) globals::Conn->Close();
  }
};

}  // namespace

int Run() {
  // Module initialisation: directories, defaults (which need MPD's own configuration
  // file) and the key tables.
  if (auto init = config::Init(); !init) {
    std::fputs("No Config File for mpd Found\n", stdout);
    std::fprintf(stdout, "%s\n", init.error().message.c_str());
    return 1;
  }

  config::ReadConfig();

  const std::string networkType = config::GetString("NETWORK_TYPE");
  const std::string port = config::GetString("MPD_PORT");
  const std::string networkAddress = config::GetString("NETWORK_ADDRESS");
  const mpd::Address address = mpd::ComposeAddress(networkType, networkAddress, port);

  auto connection = mpd::Connection::Open(address);
  if (!connection)
    return Fail("Could Not Connect to MPD Server\n", true, connection.error().message);
  globals::Conn = std::move(*connection);
  ConnectionCloser closer;
  mpd::Connection& conn = *globals::Conn;

  client::SetConnection(&conn);
  cache::SetCacheDir(config::GetString("CACHE_DIR"));

  auto listing = mpd::ListAllSongs(conn);
  if (!listing) return Fail("Could Not Generate the File Map\n", true, listing.error().message);
  globals::DirTreeRoot = client::GenerateDirectoryTree(*listing);
  globals::DirTree = globals::DirTreeRoot.get();

  auto status = conn.Run("status");
  if (!status) return Fail("Could Not Get the MPD Status\n", false, status.error().message);
  SetPlayerModes(status->empty() ? mpd::Attributes{} : status->front());

  // The artist index comes from the listing already read for the directory tree, so it
  // cannot fail on its own; the listing is freed once both are built.
  globals::ArtistTreeContent = client::ConvertToArray(client::GenerateArtistTree(*listing));
  mpd::Reply().swap(*listing);

  auto currentSong = conn.Run("currentsong");
  if (!currentSong)
    return Fail("Could Not Retrieve the Current Song\n", false, currentSong.error().message);

  // The screen and the event loop come next; without them a successful start-up ends
  // here, closing the connection on the way out.
  return 0;
}

}  // namespace app
