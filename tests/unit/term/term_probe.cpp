// A tiny program that takes its terminal with term::TerminalScreen and shows what happens,
// so that the screen tests can watch it from the other side of a pseudo-terminal.
//
// Row 0 shows "ready WxH" once the screen runs, row 1 the last key ("key N: Name"), row 2
// the last size change. Keys: q quits through Fini, a aborts, s raises SIGSEGV, u draws the
// same frame again (the key is not counted, so nothing changes). Events are read by a
// polling thread, as the application does, and handed to the main thread.
// Options: --ignore-hup (SIGHUP ignored, as under nohup), --report=FILE (the final event
// and how the screen ended are written there).

#include <signal.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include <utf8proc.h>

#include "term/terminal_screen.h"

namespace {

struct EventQueue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::optional<term::Event>> events;  // nothing marks the poller's end

  void Push(std::optional<term::Event> event) {
    {
      std::lock_guard lock(mutex);
      events.push_back(std::move(event));
    }
    ready.notify_one();
  }
  std::optional<term::Event> Pop() {
    std::unique_lock lock(mutex);
    ready.wait(lock, [&] { return !events.empty(); });
    auto event = std::move(events.front());
    events.pop_front();
    return event;
  }
};

// Prints UTF-8 text on row y, one character per cell, and blanks the rest of the row.
void Print(term::Screen& screen, int y, const std::string& text, term::Style style = {}) {
  const int width = screen.Size().width;
  int x = 0;
  for (std::size_t i = 0; i < text.size() && x < width; ++x) {
    utf8proc_int32_t c = 0;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                    static_cast<utf8proc_ssize_t>(text.size() - i), &c);
    i += n > 0 ? static_cast<std::size_t>(n) : 1;
    screen.SetContent(x, y, n > 0 ? static_cast<char32_t>(c) : U'?', {}, style);
  }
  for (; x < width; ++x) screen.SetContent(x, y, U' ', {}, style);
}

void DrawFrame(term::Screen& screen, const std::string& keyLine, const std::string& sizeLine) {
  const auto size = screen.Size();
  screen.Clear();
  Print(screen, 0, "ready " + std::to_string(size.width) + "x" + std::to_string(size.height),
        term::Style().WithForeground(term::kGreen).WithBold());
  Print(screen, 1, keyLine);
  Print(screen, 2, sizeLine);
  // A wide character and an RGB colour, so that the output is more than ASCII.
  screen.SetContent(0, 3, U'日', {}, term::Style().WithBackground(term::GetColor("#102030")));
  screen.Show();
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string reportPath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ignore-hup") ::signal(SIGHUP, SIG_IGN);
    if (arg.starts_with("--report=")) reportPath = arg.substr(9);
  }
  // The abort test must not leave core files behind.
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);

  termios before{};
  ::tcgetattr(STDIN_FILENO, &before);
  term::TerminalScreen screen;
  if (auto started = screen.Init(); !started) {
    termios after{};
    ::tcgetattr(STDIN_FILENO, &after);
    std::printf("init failed: %s\nmodes %s\n", started.error().message.c_str(),
                SameModes(before, after) ? "unchanged" : "changed");
    return 3;
  }

  EventQueue queue;
  std::thread poller([&] {
    while (auto event = screen.PollEvent()) queue.Push(std::move(event));
    queue.Push(std::nullopt);
  });

  std::string keyLine = "no key yet";
  std::string sizeLine = "no resize yet";
  std::string ending = "poller ended";
  int keys = 0;
  DrawFrame(screen, keyLine, sizeLine);
  while (auto event = queue.Pop()) {
    if (const auto* key = std::get_if<term::KeyEvent>(&*event)) {
      if (key->key == term::Key::kRune && key->ch == U'u') {
        DrawFrame(screen, keyLine, sizeLine);
        continue;
      }
      keyLine = "key " + std::to_string(++keys) + ": " + term::KeyName(*key);
      if (key->key == term::Key::kRune && key->ch == U'q' && key->mods == term::ModMask::kNone) {
        ending = "quit";
        screen.Fini();  // the poller must now return nothing and end
        continue;
      }
      if (key->key == term::Key::kRune && key->ch == U'a') std::abort();
      if (key->key == term::Key::kRune && key->ch == U's') ::raise(SIGSEGV);
    } else if (const auto* resize = std::get_if<term::ResizeEvent>(&*event)) {
      sizeLine = "size " + std::to_string(resize->width) + "x" + std::to_string(resize->height);
    } else if (const auto* error = std::get_if<term::ErrorEvent>(&*event)) {
      ending = "error: " + error->message;
      screen.Fini();
      continue;
    }
    DrawFrame(screen, keyLine, sizeLine);
  }
  poller.join();

  termios after{};
  ::tcgetattr(STDIN_FILENO, &after);
  const std::string modes = SameModes(before, after) ? "modes restored" : "modes differ";
  if (!reportPath.empty()) std::ofstream(reportPath) << ending << "\n" << modes << "\n";
  std::printf("%s\n%s\nbye\n", ending.c_str(), modes.c_str());
  return 0;
}
