/*
 * Points a private nalvo home at one of three kinds of server, and starts nalvo or a fixture mpd.
 * Each ConnectHomeTo writes the same three TOML keys, then the caller's extra lines, then an
 * mpd.conf. StartNalvo prepares the environment the same way RunNalvo does and hands the process
 * to a PtyTerminal.
 */
#include "support/nalvo_session.h"

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "support/library_fixture.h"

namespace testsupport {

void ConnectHomeTo(const NalvoHome& home, const RealMpd& mpd,
                   const std::vector<std::string>& extraConfig) {
  std::string config = "NETWORK_TYPE = \"" + mpd.NetworkType() + "\"\nNETWORK_ADDRESS = \"" +
                       mpd.NetworkAddress() + "\"\nMPD_PORT = \"" + mpd.PortText() + "\"\n";
  for (const std::string& line : extraConfig) config += line + "\n";
  home.WriteConfig("toml", config);
  // The server's own configuration, as a user's mpd.conf is: the music directory, and the
  // output buffer when the server sets it.
  std::ifstream conf(mpd.ConfigFile());
  // The server's configuration file is copied byte for byte; a file that cannot be opened gives an
  // empty mpd.conf.
  std::stringstream text;
  text << conf.rdbuf();
  home.WriteMpdConf(text.str());
}

void ConnectHomeTo(const NalvoHome& home, const FakeMpd& mpd,
                   const std::vector<std::string>& extraConfig) {
  // For port 6601 this gives three lines, the last MPD_PORT = "6601"; each extra line then follows
  // on a line of its own.
  std::string config = "NETWORK_TYPE = \"tcp\"\nNETWORK_ADDRESS = \"127.0.0.1\"\nMPD_PORT = \"" +
                       std::to_string(mpd.Port()) + "\"\n";
  for (const std::string& line : extraConfig) config += line + "\n";
  home.WriteConfig("toml", config);
  home.WriteMpdConf("music_directory \"/srv/music\"\n");
}

void ConnectHomeTo(const NalvoHome& home, const Mopidy& mopidy,
                   const std::vector<std::string>& extraConfig) {
  std::string config = "NETWORK_TYPE = \"tcp\"\nNETWORK_ADDRESS = \"" + mopidy.NetworkAddress() +
                       "\"\nMPD_PORT = \"" + mopidy.PortText() + "\"\n";
  for (const std::string& line : extraConfig) config += line + "\n";
  home.WriteConfig("toml", config);
  home.WriteMpdConf("music_directory \"" + mopidy.MusicDirectory().string() + "\"\n");
}

std::unique_ptr<PtyTerminal> StartNalvo(const NalvoHome& home, PtyOptions options) {
  options.env.try_emplace("HOME", home.Path().string());
  options.env.try_emplace("XDG_CACHE_HOME", std::nullopt);
  // The server is the configuration's unless a test says otherwise, whatever the shell has.
  options.env.try_emplace("MPD_HOST", std::nullopt);
  options.env.try_emplace("MPD_PORT", std::nullopt);
  // Same defaults as RunNalvo: any entry the caller set wins.
  if (!options.workingDirectory) options.workingDirectory = home.Path();
  return std::make_unique<PtyTerminal>(NALVO_BINARY, std::move(options));
}

core::Result<std::unique_ptr<RealMpd>> StartFixtureMpd(std::vector<std::string> extraConfig) {
  // Forwards to the Options overload with only extraConfig set.
  return StartFixtureMpd(RealMpd::Options{.extraConfig = std::move(extraConfig)});
}

core::Result<std::unique_ptr<RealMpd>> StartFixtureMpd(RealMpd::Options options) {
  auto mpd = RealMpd::Start(options);
  if (!mpd) return std::unexpected(mpd.error());
  // The library is written only after the server starts, because its music directory is known only
  // then. Update then makes the server read it.
  if (auto written = WriteFixtureLibrary((*mpd)->MusicDirectory()); !written)
    return std::unexpected(written.error());
  if (auto updated = (*mpd)->Update(); !updated) return std::unexpected(updated.error());
  return mpd;
}

}  // namespace testsupport
