// How the running screen ends: Ctrl-C or "q", and the server going away under it. Either way
// the user gets the terminal back as it was. (Without a terminal the screen never starts;
// the start-up tests cover that.)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/fake_mpd.h"
#include "support/nalvo_session.h"

namespace e2e {
namespace {

using testsupport::PtyTerminal;

// Ctrl-C, and "q" in the play queue, end the program normally and say goodbye to the
// server. A scripted server, because only it can tell what it received.
TEST(WaysOut, CtrlCAndQuitRestoreTheTerminalAndCloseTheConnection) {
  for (const std::string& key : {testsupport::keys::Ctrl('c'), std::string("q")}) {
    SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(key[0]));
    testsupport::FakeMpd mpd;
    testsupport::NalvoHome home;
    auto nalvo = StartOnIdleServer(mpd, home, "volume: 50\nrepeat: 0\nrandom: 0\nstate: stop\n");
    ASSERT_TRUE(nalvo->WaitForText("Volume: 50")) << nalvo->Text();
    EXPECT_TRUE(nalvo->Screen().AltScreen());

    nalvo->Type(key);
    ASSERT_TRUE(nalvo->WaitExit()) << nalvo->Text();
    EXPECT_EQ(nalvo->ExitCode(), 0) << nalvo->Text();
    ExpectRestored(*nalvo);
    // The fake reads the last lines on its own threads, maybe after the program ended, and
    // the program's other connections (the change watcher's "idle", a short one for the
    // library's state) may have spoken last: every connection's last word is in once all
    // have ended.
    ASSERT_TRUE(mpd.WaitForAllClosed());
    std::vector<std::string> received = mpd.Received();
    std::erase(received, "idle");
    EXPECT_EQ(received.back(), "close");
  }
}

// The server stops while the screen runs, and the program is not to wait for it: the terminal
// comes back, and the reason is printed there in red, followed by the error's own text.
TEST(WaysOut, ALostServerRestoresTheTerminalAndSaysWhy) {
  auto session = StartSession({.config = {"RECONNECT_SECONDS = 0"}});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;

  (*session)->mpd->Stop();
  ASSERT_TRUE(nalvo.WaitExit()) << nalvo.Text();
  ExpectEndedForALostServer(nalvo);
}

}  // namespace
}  // namespace e2e
