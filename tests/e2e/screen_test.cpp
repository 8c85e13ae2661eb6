// The main screen as the user meets it: the real binary in an emulated terminal, against a
// real mpd serving the fixture library.

#include <gtest/gtest.h>

#include "support/nalvo_session.h"

namespace {

using namespace std::chrono_literals;
using testsupport::NalvoHome;
using testsupport::PtyOptions;
using testsupport::PtyTerminal;
using testsupport::RealMpd;

TEST(Screen, ShowsTheQueueAndQuitsOnCtrlC) {
  auto mpd = testsupport::StartFixtureMpd();
  ASSERT_TRUE(mpd) << mpd.error().message;
  ASSERT_TRUE((*mpd)->Command("add \"\""));
  NalvoHome home;
  testsupport::ConnectHomeTo(home, **mpd);
  auto nalvo = testsupport::StartNalvo(home);
  ASSERT_TRUE(nalvo->WaitForText("PlayList")) << nalvo->Text();
  nalvo->WaitQuiet();
  EXPECT_NE(nalvo->Text().find("Hoppípolla"), std::string::npos) << nalvo->Text();
  nalvo->Type(testsupport::keys::Ctrl('c'));
  auto status = nalvo->WaitExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(nalvo->ExitCode(), 0);
}

}  // namespace
