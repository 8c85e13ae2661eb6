// A tiny program built on widgets::Application over the real terminal, so that the event
// loop can be watched from the other side of a pseudo-terminal.
//
// Row 0 shows "app WxH" at the size of the last draw, row 1 the last key ("key N: Name"),
// row 2 how many redraws another task asked for ("ticks N"; it asks three times, the first
// before Run). Keys: t throws out of the key handler. After Run the program prints how it
// ended ("run ok" or "run failed: ..."); when an exception ends it, the terminate handler
// prints whether the terminal modes were already restored by then.

#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "widgets/application.h"

namespace {

termios startModes{};

bool ModesAsAtStart() {
  termios now{};
  ::tcgetattr(STDIN_FILENO, &now);
  return now.c_iflag == startModes.c_iflag && now.c_oflag == startModes.c_oflag &&
         now.c_lflag == startModes.c_lflag &&
         std::memcmp(now.c_cc, startModes.c_cc, sizeof now.c_cc) == 0;
}

// The root: three lines of text over the whole screen.
class StatusWidget : public widgets::Primitive {
 public:
  int keys = 0;
  int ticks = 0;
  std::string lastKey = "none";

  void Blur() override { focused_ = false; }
  void Draw(term::Screen& screen) override {
    Print(screen, 0, "app " + std::to_string(rect_.width) + "x" + std::to_string(rect_.height));
    Print(screen, 1, "key " + std::to_string(keys) + ": " + lastKey);
    Print(screen, 2, "ticks " + std::to_string(ticks));
  }
  void Focus(const widgets::FocusDelegate&) override { focused_ = true; }
  widgets::Rect GetRect() const override { return rect_; }
  bool HasFocus() const override { return focused_; }
  widgets::InputHandlerFunc InputHandler() override {
    return [this](const term::KeyEvent& key, const widgets::FocusDelegate&) {
      if (key.key == term::Key::kRune && key.ch == U't')
        throw std::runtime_error("a key handler failed");
      ++keys;
      lastKey = term::KeyName(key);
    };
  }
  widgets::MouseHandlerFunc MouseHandler() override { return {}; }
  void SetRect(int x, int y, int width, int height) override { rect_ = {x, y, width, height}; }

 private:
  void Print(term::Screen& screen, int y, const std::string& text) const {
    for (int x = 0; x < rect_.width; ++x) {
      const char c = x < static_cast<int>(text.size()) ? text[x] : ' ';
      screen.SetContent(rect_.x + x, rect_.y + y, static_cast<char32_t>(c), {}, {});
    }
  }

  widgets::Rect rect_;
  bool focused_ = false;
};

}  // namespace

int main() {
  // The exception test must not leave core files behind.
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  ::tcgetattr(STDIN_FILENO, &startModes);
  std::set_terminate([] {
    std::printf("terminate: %s\n", ModesAsAtStart() ? "modes restored" : "modes differ");
    std::fflush(stdout);
    std::abort();
  });

  widgets::Application app;
  auto root = std::make_shared<StatusWidget>();
  app.SetRoot(root, true);

  // Another task, as the program's redraw task: its first request comes before Run.
  std::thread ticker([&] {
    for (int i = 0; i < 3; ++i) {
      app.QueueUpdate([&] { ++root->ticks; });
      app.Draw();
    }
  });

  const auto result = app.Run();
  if (!result) {
    std::printf("run failed: %s\n%s\n", result.error().message.c_str(),
                ModesAsAtStart() ? "modes unchanged" : "modes changed");
    std::fflush(stdout);
    std::_Exit(3);  // the ticker waits for ever for a loop that never ran
  }
  ticker.join();
  std::printf("run ok after %d keys\n%s\n", root->keys,
              ModesAsAtStart() ? "modes restored" : "modes differ");
  return 0;
}
