// The X11 overlay on a private X server: the picture as a window inside the terminal's
// window, at its place, in its colours; hidden and shown again; the terminal's window found
// by $WINDOWID before the active window; and an X server that goes away, or a window that
// vanishes, turning pictures off without ending the program.

#include "render/x11_overlay.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "support/x_client.h"
#include "support/x_server.h"

// Last: its macros (None, Bool) would break the headers above.
#include <X11/Xlib.h>

namespace {

using testsupport::XClient;

render::Image Solid(int width, int height, std::uint8_t red, std::uint8_t green,
                    std::uint8_t blue) {
  render::Image image{width, height, {}};
  for (int i = 0; i < width * height; ++i)
    image.rgba.insert(image.rgba.end(), {red, green, blue, 255});
  return image;
}

class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = testsupport::XServer::Start();
    ASSERT_TRUE(server) << server.error().message;
    server_ = std::move(*server);
    client_ = XClient::Connect(server_->Display());
    ASSERT_NE(client_, nullptr);
    ::setenv("DISPLAY", server_->Display().c_str(), 1);
    terminal_ = client_->CreateWindow(0, 0, 720, 360);
    // Another program's window, beside the terminal's.
    other_ = client_->CreateWindow(750, 400, 200, 200);
  }
  void TearDown() override { ::unsetenv("WINDOWID"); }

  void Terminal(unsigned long window) { ::setenv("WINDOWID", std::to_string(window).c_str(), 1); }

  std::unique_ptr<testsupport::XServer> server_;
  std::unique_ptr<XClient> client_;
  unsigned long terminal_ = 0;
  unsigned long other_ = 0;
};

TEST_F(OverlayTest, ShowsThePictureInsideTheTerminalsWindowAndHidesIt) {
  Terminal(terminal_);
  client_->SetActiveWindow(other_);  // another program has the focus
  render::X11Overlay overlay;

  ASSERT_TRUE(overlay.Show(Solid(150, 162, 255, 0, 0), 39, 56));
  auto children = client_->Children(terminal_);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ((std::vector<int>{children[0].x, children[0].y, children[0].width, children[0].height}),
            (std::vector<int>{39, 56, 150, 162}));
  EXPECT_TRUE(children[0].viewable);
  EXPECT_TRUE(children[0].overrideRedirect);
  EXPECT_EQ(client_->Pixel(39 + 75, 56 + 80), (XClient::Rgb{255, 0, 0}));
  EXPECT_EQ(client_->Pixel(38, 56), (XClient::Rgb{128, 128, 128}));  // just outside
  EXPECT_TRUE(client_->Children(other_).empty());

  overlay.Hide();
  children = client_->Children(terminal_);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_FALSE(children[0].viewable);
  EXPECT_EQ(client_->Pixel(39 + 75, 56 + 80), (XClient::Rgb{128, 128, 128}));

  // The next picture, elsewhere and of another size, in the same window.
  ASSERT_TRUE(overlay.Show(Solid(20, 30, 0, 0, 255), 5, 6));
  children = client_->Children(terminal_);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ((std::vector<int>{children[0].x, children[0].y, children[0].width, children[0].height}),
            (std::vector<int>{5, 6, 20, 30}));
  EXPECT_EQ(client_->Pixel(10, 10), (XClient::Rgb{0, 0, 255}));
}

TEST_F(OverlayTest, WithoutWindowIdTheActiveWindowTakesThePicture) {
  for (const char* windowId : {"", "not a number", "12345678"}) {
    SCOPED_TRACE(windowId);
    ::setenv("WINDOWID", windowId, 1);
    client_->SetActiveWindow(other_);
    render::X11Overlay overlay;
    ASSERT_TRUE(overlay.Show(Solid(10, 10, 0, 255, 0), 1, 2));
    ASSERT_EQ(client_->Children(other_).size(), 1u);
    EXPECT_EQ(client_->Pixel(750 + 1, 400 + 2), (XClient::Rgb{0, 255, 0}));
  }
}

// An X error costs the picture of the moment, no more: the next one shows. Hide takes a
// picture off whatever came before it.
TEST_F(OverlayTest, AnXErrorCostsOnlyThePictureOfTheMoment) {
  Terminal(terminal_);
  render::X11Overlay overlay;
  ASSERT_TRUE(overlay.Show(Solid(10, 10, 255, 0, 0), 3, 4));
  // Errors land in the handler the overlay installed, whatever connection they come from.
  const XErrorHandler installed = XSetErrorHandler(nullptr);
  XSetErrorHandler(installed);
  XErrorEvent error{};
  error.type = 0;
  error.error_code = BadWindow;
  installed(nullptr, &error);
  EXPECT_FALSE(overlay.Show(Solid(10, 10, 0, 0, 255), 3, 4));
  overlay.Hide();
  for (const auto& child : client_->Children(terminal_)) EXPECT_FALSE(child.viewable);

  ASSERT_TRUE(overlay.Show(Solid(10, 10, 0, 255, 0), 3, 4));
  EXPECT_EQ(client_->Pixel(3 + 5, 4 + 5), (XClient::Rgb{0, 255, 0}));

  // A real one: another client destroys the overlay's window under it.
  auto children = client_->Children(terminal_);
  ASSERT_EQ(children.size(), 1u);
  client_->DestroyWindow(children[0].id);
  EXPECT_FALSE(overlay.Show(Solid(10, 10, 0, 0, 255), 3, 4));
  overlay.Hide();
  ASSERT_TRUE(overlay.Show(Solid(10, 10, 0, 0, 255), 3, 4));
  children = client_->Children(terminal_);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_TRUE(children[0].viewable);
  EXPECT_EQ(client_->Pixel(3 + 5, 4 + 5), (XClient::Rgb{0, 0, 255}));
}

// Nothing to draw into, a window that went away, a server that went away: no picture, and
// the program goes on.
TEST_F(OverlayTest, FailuresTurnPicturesOffAndNothingMore) {
  ::unsetenv("WINDOWID");
  {
    render::X11Overlay overlay;  // no window id, no active window
    EXPECT_FALSE(overlay.Show(Solid(10, 10, 1, 2, 3), 0, 0));
  }
  Terminal(terminal_);
  {
    render::X11Overlay overlay;
    ASSERT_TRUE(overlay.Show(Solid(10, 10, 1, 2, 3), 0, 0));
    client_->DestroyWindow(terminal_);
    EXPECT_FALSE(overlay.Show(Solid(10, 10, 1, 2, 3), 0, 0));
    EXPECT_FALSE(overlay.Show(Solid(10, 10, 1, 2, 3), 0, 0));
    overlay.Hide();
  }
  Terminal(other_);
  render::X11Overlay overlay;
  ASSERT_TRUE(overlay.Show(Solid(10, 10, 1, 2, 3), 0, 0));
  client_.reset();
  server_->Stop();
  EXPECT_FALSE(overlay.Show(Solid(10, 10, 1, 2, 3), 0, 0));
  overlay.Hide();
  ::setenv("DISPLAY", ":999", 1);
  render::X11Overlay noServer;
  EXPECT_FALSE(noServer.Show(Solid(10, 10, 1, 2, 3), 0, 0));
}

}  // namespace
