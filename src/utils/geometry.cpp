/*
 * Reads the terminal's cell and pixel size with the TIOCGWINSZ ioctl. GetWidth turns a failed read
 * into exit status 1, after running the restorer stored by SetTerminalRestorer. GetFontWidth
 * divides pixels by cells.
 */
#include "utils/geometry.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace utils {
namespace {

// Guards the restorer, which the setter and GetWidth may reach from different threads.
std::mutex restorerMutex;
std::function<void()> restorer;

}  // namespace

core::Result<winsize> QueryWindowSize(int fd) {
  struct ::winsize ws {};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return core::Fail(std::strerror(errno));
  return winsize{ws.ws_row, ws.ws_col, ws.ws_xpixel, ws.ws_ypixel};
}

void SetTerminalRestorer(std::function<void()> restore) {
  std::lock_guard lock(restorerMutex);
  restorer = std::move(restore);
}

winsize GetWidth() {
  auto size = QueryWindowSize(STDIN_FILENO);
  if (size) return *size;
  {
    std::lock_guard lock(restorerMutex);
    // Runs under the lock, so a concurrent SetTerminalRestorer waits. It runs before the error
    // text is printed.
    if (restorer) restorer();
  }
  std::fprintf(stderr, "%s\n", size.error().message.c_str());
  std::exit(1);
}

std::pair<float, float> GetFontWidth() {
  const winsize ws = GetWidth();
  // For example, 800 pixels over 100 columns gives 8.0. A count of zero columns yields 0 instead
  // of a division by zero.
  const float width = ws.Col == 0 ? 0.0f : static_cast<float>(ws.Xpixel) / ws.Col;
  const float height = ws.Row == 0 ? 0.0f : static_cast<float>(ws.Ypixel) / ws.Row;
  return {width, height};
}

}  // namespace utils
