// The demo's helper program. Two uses:
//   nalvo_demo_library <music-directory>   writes the sample library there
//   nalvo_demo_library --play <socket>     gets the private server at that Unix socket
//                                          playing the whole library
// Silent on success. Exit status: 0 done, 1 failed, 2 wrong usage, 3 the server is ready but
// its audio output failed (the demo then falls back to the null output).

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "demo_library/demo_library.h"
#include "demo_library/demo_queue.h"
#include "mpd/connection.h"

namespace {

using namespace std::chrono_literals;

constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kOutputFailed = 3;

int Complain(const std::string& message, int status) {
  std::fprintf(stderr, "nalvo_demo_library: %s\n", message.c_str());
  return status;
}

int Play(const char* socket) {
  auto connection = demo::ConnectWhenReady(socket, 30s);
  if (!connection) return Complain(connection.error().message, kFailed);
  if (auto r = demo::FillQueueAndPlay(**connection, 60s); !r)
    return Complain(r.error().message, kFailed);
  if (auto r = demo::AwaitPlayback(**connection, 3s); !r)
    return Complain("playback failed: " + r.error().message, kOutputFailed);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (argc == 3 && first == "--play") return Play(argv[2]);
  if (argc != 2 || first.empty() || first.starts_with("-"))
    return Complain("usage: nalvo_demo_library <music-directory> | --play <socket>", kUsage);
  if (auto r = demo::WriteDemoLibrary(argv[1]); !r) return Complain(r.error().message, kFailed);
  return 0;
}
