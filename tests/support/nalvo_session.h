#pragma once

// The end-to-end set-up: a real mpd over the fixture library, a private home whose
// configuration points nalvo at it, and nalvo itself on the screen of an emulated terminal.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "support/fake_mpd.h"
#include "support/mopidy.h"
#include "support/nalvo_process.h"
#include "support/pty_terminal.h"
#include "support/real_mpd.h"

namespace testsupport {

// Writes `home`'s nalvo configuration (TOML) to reach `mpd`, followed by `extraConfig`
// lines, and the server's own configuration file as its mpd.conf (as a user's is).
void ConnectHomeTo(const NalvoHome& home, const RealMpd& mpd,
                   const std::vector<std::string>& extraConfig = {});

// Writes `home`'s nalvo configuration to reach the scripted server `mpd` over TCP, followed
// by `extraConfig` lines, and an mpd.conf naming a music directory that need not exist (a
// fake server has no files).
void ConnectHomeTo(const NalvoHome& home, const FakeMpd& mpd,
                   const std::vector<std::string>& extraConfig = {});

// Writes `home`'s nalvo configuration to reach `mopidy` over TCP, followed by `extraConfig`
// lines, and an mpd.conf naming its music directory.
void ConnectHomeTo(const NalvoHome& home, const Mopidy& mopidy,
                   const std::vector<std::string>& extraConfig = {});

// Starts the nalvo binary in a pseudo-terminal with HOME set to `home` (and no
// XDG_CACHE_HOME, MPD_HOST or MPD_PORT unless `options.env` says otherwise), working in
// `home`.
std::unique_ptr<PtyTerminal> StartNalvo(const NalvoHome& home, PtyOptions options = {});

// A real mpd serving the fixture library, scanned and ready. `extraConfig` as in
// RealMpd::Options.
core::Result<std::unique_ptr<RealMpd>> StartFixtureMpd(std::vector<std::string> extraConfig = {});
// The same on a server started with `options` (a socket, a password); its music directory is
// the fixture library's.
core::Result<std::unique_ptr<RealMpd>> StartFixtureMpd(RealMpd::Options options);

}  // namespace testsupport
