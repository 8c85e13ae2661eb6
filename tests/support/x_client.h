#pragma once

// The test's own view of an X server: windows to stand for the terminal's, the root's
// active-window property, and what is on screen (the windows inside a window, their place
// and whether they show, the colour of a pixel). One thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace testsupport {

struct XClientDeleter {
  void operator()(_XDisplay* display) const;
};

class XClient {
 public:
  struct Child {
    unsigned long id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool viewable = false;
    bool overrideRedirect = false;
  };
  struct Rgb {
    int red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
  };

  // Connects to `display`; nothing when it cannot.
  static std::unique_ptr<XClient> Connect(const std::string& display);

  // A mapped top-level window of that size at (x, y), filled with grey.
  unsigned long CreateWindow(int x, int y, int width, int height);
  void DestroyWindow(unsigned long window);
  // Sets _NET_ACTIVE_WINDOW on the root window, as a window manager would.
  void SetActiveWindow(unsigned long window);

  // The windows inside `window`, with their geometry and state.
  std::vector<Child> Children(unsigned long window);
  // The colour on screen at (x, y) of the root window.
  Rgb Pixel(int x, int y);

 private:
  explicit XClient(_XDisplay* display) : display_(display) {}
  std::unique_ptr<_XDisplay, XClientDeleter> display_;
};

}  // namespace testsupport
