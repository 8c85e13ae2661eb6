// mpd::Connection against the scripted fake server: addresses, greeting, replies split into
// songs, command lists, errors that keep the connection and errors that break it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "mpd/connection.h"
#include "support/fake_mpd.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;
using testsupport::FakeMpd;

mpd::Address Tcp(const FakeMpd& fake) {
  return {"tcp", "127.0.0.1:" + std::to_string(fake.Port())};
}

std::unique_ptr<mpd::Connection> MustOpen(const FakeMpd& fake,
                                          std::chrono::milliseconds timeout = 5s) {
  auto conn = mpd::Connection::Open(Tcp(fake), timeout);
  EXPECT_TRUE(conn.has_value()) << conn.error().message;
  return conn ? std::move(*conn) : nullptr;
}

TEST(ConnectionOpen, ReachesTheServerByEveryAddressForm) {
  testsupport::TempDir dir;
  const std::string socketPath = (dir.Path() / "mpd.socket").string();
  FakeMpd v4;
  FakeMpd v6(FakeMpd::Options{.ipv6 = true});
  FakeMpd local(FakeMpd::Options{.unixSocketPath = socketPath});
  const std::string p4 = std::to_string(v4.Port());
  const std::string p6 = std::to_string(v6.Port());
  const std::string relative =
      std::filesystem::relative(socketPath, std::filesystem::current_path()).string();

  struct Case {
    const FakeMpd* server;
    mpd::Address address;
  };
  const Case cases[] = {
      {&v4, mpd::ComposeAddress("tcp", "127.0.0.1", p4)},
      {&v4, mpd::ComposeAddress("tcp", "localhost", p4)},
      {&v4, mpd::ComposeAddress("tcp4", "localhost:", p4)},
      {&v4, mpd::ComposeAddress("tcp4", "127.0.0.1:", p4)},
      {&v6, mpd::ComposeAddress("tcp", "[::1]", p6)},
      {&v6, mpd::ComposeAddress("tcp6", "[::1]:", p6)},
      {&v6, mpd::ComposeAddress("tcp6", "::1:", p6)},
      // The port is ignored for a socket path, absolute or relative to the working directory.
      {&local, mpd::ComposeAddress("unix", socketPath, "6600")},
      {&local, mpd::ComposeAddress("unix", relative, "6600")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address.networkType + " " + c.address.address);
    std::size_t before = c.server->ConnectionCount();
    auto conn = mpd::Connection::Open(c.address, 5s);
    ASSERT_TRUE(conn.has_value()) << conn.error().message;
    EXPECT_EQ(c.server->ConnectionCount(), before + 1);
    EXPECT_TRUE((*conn)->Run("ping").has_value());
  }
}

TEST(ConnectionOpen, RefusesBadAddressesWithAClearError) {
  FakeMpd v4;
  FakeMpd v6(FakeMpd::Options{.ipv6 = true});
  const std::string p4 = std::to_string(v4.Port());
  const std::string p6 = std::to_string(v6.Port());
  struct Case {
    mpd::Address address;
    const char* error;
  };
  const Case cases[] = {
      {mpd::ComposeAddress("tcp", "localhost", ""), "no port in address \"localhost:\""},
      {{"tcp", "localhost"}, "no port in address \"localhost\""},
      {{"tcp", "[::1]"}, "no port in address \"[::1]\""},
      {{"tcp", ":6600"}, "no host in address \":6600\""},
      {{"tcp", "/run/mpd/socket:6600"}, "not a host name"},
      {{"tcp", "localhost:66x"}, "invalid port \"66x\" in address \"localhost:66x\""},
      {{"tcp", "localhost:0"}, "invalid port \"0\""},
      {{"tcp", "localhost:65536"}, "invalid port \"65536\""},
      {{"tcp", "localhost:-1"}, "invalid port \"-1\""},
      {mpd::ComposeAddress("tcp4", "localhost", "6600"), "no port in address \"localhost6600\""},
      {mpd::ComposeAddress("udp", "localhost:", "6600"), "unsupported network type \"udp\""},
      {mpd::ComposeAddress("TCP", "localhost:", "6600"), "unsupported network type \"TCP\""},
      {mpd::ComposeAddress("", "localhost:", "6600"), "unsupported network type \"\""},
      {{"unix", ""}, "no socket path"},
      {{"unix", "/nonexistent/mpd.socket"}, "could not connect to \"/nonexistent/mpd.socket\""},
      // The family restriction holds even where a server listens on the other family.
      {{"tcp4", "[::1]:" + p6}, "IPv4"},
      {{"tcp6", "127.0.0.1:" + p4}, "IPv6"},
  };
  for (const Case& c : cases) {
    auto conn = mpd::Connection::Open(c.address, 2s);
    ASSERT_FALSE(conn.has_value()) << c.address.networkType << " " << c.address.address;
    EXPECT_THAT(conn.error().message, HasSubstr(c.error));
  }
  EXPECT_EQ(v4.ConnectionCount(), 0u);
  EXPECT_EQ(v6.ConnectionCount(), 0u);
}

TEST(ConnectionOpen, RefusesAServerThatDoesNotGreetAsMpd) {
  struct Case {
    const char* greeting;
    const char* error;
  };
  const Case cases[] = {
      {"OK MPX 0.23.5", "did not greet as MPD"},
      {"HTTP/1.1 400 Bad Request", "did not greet as MPD"},
      {"", "did not answer in time"},  // accepts and says nothing
  };
  for (const Case& c : cases) {
    FakeMpd fake(FakeMpd::Options{.greeting = c.greeting});
    auto conn = mpd::Connection::Open(Tcp(fake), 1s);
    ASSERT_FALSE(conn.has_value()) << c.greeting;
    EXPECT_THAT(conn.error().message, HasSubstr(c.error)) << c.greeting;
    EXPECT_THAT(conn.error().message, HasSubstr(Tcp(fake).address));
  }
}

TEST(ConnectionRun, SplitsListingsIntoSongsAndDropsDirectoriesAndPlaylists) {
  FakeMpd fake;
  fake.OnCommand("lsinfo",
                 "directory: Jazz\n"
                 "Last-Modified: 2024-01-01T00:00:00Z\n"
                 "file: Jazz/one.flac\n"
                 "Title: One\n"
                 "Artist: A\n"
                 "Last-Modified: 2024-01-02T00:00:00Z\n"
                 "playlist: Jazz/mix.m3u\n"
                 "Last-Modified: 2024-01-03T00:00:00Z\n"
                 "directory: Jazz/Live\n"
                 "file: Jazz/two.mp3\n"
                 "Artist: B\n");
  auto conn = MustOpen(fake);
  auto reply = conn->Run("lsinfo", {"Jazz"});
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  ASSERT_EQ(reply->size(), 2u);
  EXPECT_EQ((*reply)[0], (mpd::Attributes{{"file", "Jazz/one.flac"},
                                          {"Title", "One"},
                                          {"Artist", "A"},
                                          {"Last-Modified", "2024-01-02T00:00:00Z"}}));
  EXPECT_EQ((*reply)[1], (mpd::Attributes{{"file", "Jazz/two.mp3"}, {"Artist", "B"}}));
  EXPECT_EQ((*reply)[1].Get("Title"), "");
  EXPECT_THAT(fake.Received(), ElementsAre("lsinfo \"Jazz\""));
}

TEST(ConnectionRun, ReadsNonListingRepliesAsOneEntry) {
  FakeMpd fake;
  // "playlist" here is the queue's version, not the start of a playlist entry.
  fake.OnCommand("status",
                 "volume: -1\nrepeat: 0\nrandom: 1\nplaylist: 7\nplaylistlength: 2\n"
                 "state: play\nsong: 1\n");
  fake.OnCommand("currentsong", "");
  fake.OnCommand("playlistinfo", "file: a.flac\nId: 1\nfile: b.flac\nId: 2\n");
  auto conn = MustOpen(fake);

  auto status = conn->Run("status");
  ASSERT_TRUE(status.has_value()) << status.error().message;
  ASSERT_EQ(status->size(), 1u);
  const mpd::Attributes& s = status->front();
  EXPECT_EQ(s.Get("volume"), "-1");
  EXPECT_EQ(s.Get("random"), "1");
  EXPECT_EQ(s.Get("playlist"), "7");
  EXPECT_EQ(s.Get("state"), "play");
  EXPECT_EQ(s.Size(), 7u);

  auto current = conn->Run("currentsong");
  ASSERT_TRUE(current.has_value());
  EXPECT_TRUE(current->empty());

  auto queue = conn->Run("playlistinfo");
  ASSERT_TRUE(queue.has_value());
  ASSERT_EQ(queue->size(), 2u);
  EXPECT_EQ((*queue)[1].Get("Id"), "2");
}

TEST(ConnectionRun, QuotesArgumentsAndRefusesLineBreaks) {
  FakeMpd fake;
  auto conn = MustOpen(fake);
  ASSERT_TRUE(conn->Run("find", {"Artist", "say \"hi\" \\ now", ""}).has_value());
  // Numbers alone go bare; one other argument and all are quoted.
  ASSERT_TRUE(conn->Run("setvol", {"40"}).has_value());
  ASSERT_TRUE(conn->Run("seekid", {"7", "-3"}).has_value());
  ASSERT_TRUE(conn->Run("seekcur", {"+5"}).has_value());
  ASSERT_TRUE(conn->Run("seekcur", {"+-5"}).has_value());
  ASSERT_TRUE(conn->Run("addid", {"12", "3"}).has_value());
  ASSERT_TRUE(conn->Run("addid", {"a b", "3"}).has_value());
  ASSERT_TRUE(conn->Run("play", {"1 2"}).has_value());
  // A line break would let the rest of the argument run as a command of its own.
  for (const char* arg : {"x\nclear", "x\rclear"}) {
    auto refused = conn->Run("add", {arg});
    ASSERT_FALSE(refused.has_value());
    EXPECT_THAT(refused.error().message, HasSubstr("line break"));
  }
  EXPECT_FALSE(conn->Run(mpd::Command{"add", {std::string("a\0b", 3)}}).has_value());
  EXPECT_FALSE(conn->Run("play; clear").has_value());
  EXPECT_TRUE(conn->Run("ping").has_value());
  EXPECT_THAT(fake.Received(),
              ElementsAre(R"(find "Artist" "say \"hi\" \\ now" "")", "setvol 40", "seekid 7 -3",
                          "seekcur +5", R"(seekcur "+-5")", "addid 12 3", R"(addid "a b" "3")",
                          R"(play "1 2")", "ping"));
}

TEST(ConnectionRun, AckFailsTheCommandButKeepsTheConnection) {
  FakeMpd fake;
  fake.OnCommand("play", FakeMpd::Ack(50, "No such song"));
  fake.OnCommand("status", "state: stop\n");
  auto conn = MustOpen(fake);

  auto play = conn->Run("play", {"99"});
  ASSERT_FALSE(play.has_value());
  EXPECT_THAT(play.error().message, HasSubstr("No such song"));

  auto status = conn->Run("status");
  ASSERT_TRUE(status.has_value()) << status.error().message;
  EXPECT_EQ(status->front().Get("state"), "stop");
  EXPECT_EQ(fake.ConnectionCount(), 1u);
}

// A command the server does not know or has switched off (code 5; Mopidy says 0) is told
// apart from other refusals, through libmpdclient and on the long-list path alike.
TEST(ConnectionRun, AnUnknownCommandIsToldApart) {
  FakeMpd fake;
  fake.OnCommand("listallinfo", FakeMpd::Ack(5, "unknown command \"listallinfo\""));
  fake.OnCommand("listall", FakeMpd::Ack(0, "\"listall\" has been disabled in the server"));
  fake.OnCommand("lsinfo", FakeMpd::Ack(50, "No such directory"));
  auto conn = MustOpen(fake);
  const mpd::EntrySink ignore = [](mpd::Attributes&) {};
  using Kind = core::Error::Kind;
  for (const auto& [command, kind] : {std::pair{"listallinfo", Kind::kUnknownCommand},
                                      {"listall", Kind::kUnknownCommand},
                                      {"lsinfo", Kind::kOther}}) {
    SCOPED_TRACE(command);
    auto run = conn->Run(command);
    ASSERT_FALSE(run.has_value());
    EXPECT_EQ(run.error().kind, kind);
    auto streamed = conn->Stream({command, {}}, ignore);
    ASSERT_FALSE(streamed.has_value());
    EXPECT_EQ(streamed.error().kind, kind);
    EXPECT_EQ(streamed.error().message, run.error().message);
  }
  EXPECT_EQ(fake.ConnectionCount(), 1u);
}

TEST(ConnectionRunList, SendsOneListAndKeepsRepliesApart) {
  FakeMpd fake;
  fake.OnCommand("lsinfo \"a.flac\"", "file: a.flac\nTitle: A\n");
  fake.OnCommand("lsinfo \"b.flac\"", "file: b.flac\nTitle: B\n");
  fake.OnCommand("status", "volume: 30\n");
  auto conn = MustOpen(fake);

  const mpd::Command commands[] = {
      {"lsinfo", {"a.flac"}}, {"clearerror", {}}, {"lsinfo", {"b.flac"}}, {"status", {}}};
  auto replies = conn->RunList(commands);
  ASSERT_TRUE(replies.has_value()) << replies.error().message;
  ASSERT_EQ(replies->size(), 4u);
  EXPECT_EQ((*replies)[0], (mpd::Reply{{{"file", "a.flac"}, {"Title", "A"}}}));
  EXPECT_TRUE((*replies)[1].empty());
  EXPECT_EQ((*replies)[2].front().Get("Title"), "B");
  EXPECT_EQ((*replies)[3].front().Get("volume"), "30");
  EXPECT_THAT(fake.Received(),
              ElementsAre("command_list_ok_begin", "lsinfo \"a.flac\"", "clearerror",
                          "lsinfo \"b.flac\"", "status", "command_list_end"));

  auto none = conn->RunList({});
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(fake.Received().size(), 6u);  // an empty list sends nothing
}

// Each command keeps its own result: a refusal stops the server's list, so what follows it
// goes again in a list of its own; long runs are split into lists of kMaxListLength.
TEST(ConnectionRunEach, RefusalsStayWithTheirCommandAndTheRestStillRun) {
  FakeMpd fake;
  fake.OnCommand("lsinfo", [](const std::string& line) {
    if (line.find("gone") != std::string::npos) return FakeMpd::Ack(50, "No such song");
    return FakeMpd::Ok("file: " + line.substr(8, line.size() - 9) + "\n");
  });
  auto conn = MustOpen(fake);

  const mpd::Command commands[] = {{"lsinfo", {"a"}},
                                   {"lsinfo", {"gone 1"}},
                                   {"lsinfo", {"x\ny"}},
                                   {"lsinfo", {"b"}},
                                   {"lsinfo", {"gone 2"}}};
  auto results = conn->RunEach(commands);
  ASSERT_TRUE(results.has_value()) << results.error().message;
  ASSERT_EQ(results->size(), 5u);
  EXPECT_EQ((*results)[0].value().front().Get("file"), "a");
  EXPECT_THAT((*results)[1].error().message, HasSubstr("No such song"));
  EXPECT_THAT((*results)[2].error().message, HasSubstr("line break"));  // never sent
  EXPECT_EQ((*results)[3].value().front().Get("file"), "b");
  EXPECT_FALSE((*results)[4].has_value());
  EXPECT_THAT(
      fake.Received(),
      ElementsAre("command_list_ok_begin", "lsinfo \"a\"", "lsinfo \"gone 1\"", "lsinfo \"b\"",
                  "lsinfo \"gone 2\"", "command_list_end", "command_list_ok_begin", "lsinfo \"b\"",
                  "lsinfo \"gone 2\"", "command_list_end"));

  std::vector<mpd::Command> many(mpd::Connection::kMaxListLength + 1, {"lsinfo", {"c"}});
  const std::size_t before = fake.Received().size();
  auto all = conn->RunEach(many);
  ASSERT_TRUE(all.has_value()) << all.error().message;
  EXPECT_EQ(all->size(), many.size());
  EXPECT_EQ(all->back().value().front().Get("file"), "c");
  const std::vector<std::string> lines = fake.Received();
  EXPECT_EQ(std::count(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end(),
                       "command_list_ok_begin"),
            2);
  EXPECT_EQ(fake.ConnectionCount(), 1u);
}

TEST(ConnectionRunList, AckInTheMiddleFailsTheCallButKeepsTheConnection) {
  FakeMpd fake;
  fake.OnCommand("lsinfo \"gone.flac\"", FakeMpd::Ack(50, "No such directory"));
  fake.OnCommand("status", "state: pause\n");
  auto conn = MustOpen(fake);

  const mpd::Command commands[] = {
      {"lsinfo", {"a.flac"}}, {"lsinfo", {"gone.flac"}}, {"lsinfo", {"b.flac"}}};
  auto replies = conn->RunList(commands);
  ASSERT_FALSE(replies.has_value());
  EXPECT_THAT(replies.error().message, HasSubstr("No such directory"));

  auto status = conn->Run("status");
  ASSERT_TRUE(status.has_value()) << status.error().message;
  EXPECT_EQ(status->front().Get("state"), "pause");
  EXPECT_EQ(fake.ConnectionCount(), 1u);
}

TEST(ConnectionTransport, SilentServerTimesOutAndLaterCallsFailFast) {
  FakeMpd fake;
  fake.OnCommand("status", FakeMpd::Ok("state: play\n", 300ms));
  fake.OnCommand("listallinfo", FakeMpd::Silent());
  auto conn = MustOpen(fake, 1s);

  // A slow reply within the limit is fine.
  auto status = conn->Run("status");
  ASSERT_TRUE(status.has_value()) << status.error().message;

  auto listing = conn->Run("listallinfo", {"/"});
  ASSERT_FALSE(listing.has_value());
  EXPECT_THAT(listing.error().message,
              HasSubstr("no reply from \"" + Tcp(fake).address + "\" within 1000 ms"));

  // The socket is out of step with the server now: nothing more is sent on it.
  auto after = conn->Run("status");
  ASSERT_FALSE(after.has_value());
  EXPECT_THAT(after.error().message, HasSubstr("not connected"));
  const mpd::Command list[] = {{"status", {}}};
  EXPECT_FALSE(conn->RunList(list).has_value());
  EXPECT_THAT(fake.Received(), ElementsAre("status", "listallinfo \"/\""));
}

// A socket the server closed, or a command it hung up on before answering a byte, costs
// nothing: the connection is made anew as it was first (password, then the tag limits), and
// the command goes out there once more. A command the server answered in part is never sent
// again (it may have run), nor one that met a second hang-up.
TEST(ConnectionTransport, ReopensAndSendsOnceMoreOnlyWhatTheServerCannotHaveRun) {
  const std::vector<std::string> login = {"password \"pw\"", "tagtypes \"clear\"",
                                          "tagtypes \"enable\" \"Artist\""};
  const auto with = [&login](std::vector<std::vector<std::string>> connections) {
    std::vector<std::string> lines;
    for (const auto& sent : connections) {
      lines.insert(lines.end(), login.begin(), login.end());
      lines.insert(lines.end(), sent.begin(), sent.end());
    }
    return lines;
  };
  const auto run = [](mpd::Connection& conn) { return conn.Run("currentsong").has_value(); };
  struct Case {
    const char* name;
    std::function<void(FakeMpd&)> fault;  // after the first "status" was answered
    std::function<bool(mpd::Connection&)> request;
    bool succeeds;
    std::vector<std::string> lines;
    std::size_t connections;
  };
  const Case cases[] = {
      {"closed while idle: reopened before sending",
       [](FakeMpd& fake) { fake.HangUpAll(); }, run, true,
       with({{"status"}, {"currentsong"}}), 2},
      {"hung up unanswered: sent once more",
       [](FakeMpd& fake) { fake.DropAtCommand(5); }, run, true,
       with({{"status", "currentsong"}, {"currentsong"}}), 2},
      {"hung up unanswered twice: sent once more only",
       [](FakeMpd& fake) { fake.OnCommand("currentsong", FakeMpd::Drop()); }, run, false,
       with({{"status", "currentsong"}, {"currentsong"}}), 2},
      {"answered in part: never sent again",
       [](FakeMpd& fake) { fake.OnCommand("currentsong", FakeMpd::Cut("file: a.flac\nTitle")); },
       run, false, with({{"status", "currentsong"}}), 1},
      {"answered by part of a line: never sent again",
       [](FakeMpd& fake) { fake.OnCommand("currentsong", FakeMpd::Cut("fi")); }, run, false,
       with({{"status", "currentsong"}}), 1},
      {"a command list hung up on unanswered: sent whole once more",
       [](FakeMpd& fake) { fake.DropAtCommand(6); },
       [](mpd::Connection& conn) {
         const mpd::Command list[] = {{"play", {}}, {"currentsong", {}}};
         return conn.RunList(list).has_value();
       },
       true,
       with({{"status", "command_list_ok_begin", "play"},
             {"command_list_ok_begin", "play", "currentsong", "command_list_end"}}),
       2},
      {"a picture's connection closed while idle: reopened before asking",
       [](FakeMpd& fake) { fake.HangUpAll(); },
       [](mpd::Connection& conn) {
         return conn.ReadBinary(mpd::BinaryCommand::kAlbumArt, "a.flac", 1024).has_value();
       },
       true, with({{"status"}, {"albumart \"a.flac\" \"0\""}}), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMpd fake;
    mpd::Address address = Tcp(fake);
    address.password = "pw";
    auto conn = mpd::Connection::Open(address, 5s);
    ASSERT_TRUE(conn.has_value()) << conn.error().message;
    (*conn)->LimitTags({"Artist"});
    ASSERT_TRUE((*conn)->Run("status").has_value());
    c.fault(fake);
    EXPECT_EQ(c.request(**conn), c.succeeds);
    EXPECT_EQ((*conn)->Connected(), c.succeeds);
    EXPECT_EQ(fake.Received(), c.lines);
    EXPECT_EQ(fake.ConnectionCount(), c.connections);
  }
}

// A socket that cannot be reopened leaves the connection broken, with the connect's reason.
TEST(ConnectionTransport, AFailedReopenLeavesTheConnectionBrokenWithItsReason) {
  auto fake = std::make_unique<FakeMpd>();
  auto conn = MustOpen(*fake);
  ASSERT_TRUE(conn->Run("status").has_value());
  fake.reset();  // the server goes away, and nothing listens there any more
  EXPECT_FALSE(conn->LossReason().has_value());
  auto lost = conn->Run("status");
  ASSERT_FALSE(lost.has_value());
  EXPECT_THAT(lost.error().message, HasSubstr("could not connect"));
  ASSERT_TRUE(conn->LossReason().has_value());
  EXPECT_THAT(conn->LossReason()->message, HasSubstr("could not connect"));
  EXPECT_FALSE(conn->Connected());
  EXPECT_THAT(conn->Run("status").error().message, HasSubstr("could not connect"));
}

TEST(ConnectionTransport, DropInsideACommandListBreaksTheConnection) {
  FakeMpd fake;
  fake.OnCommand("currentsong", FakeMpd::Drop());
  auto conn = MustOpen(fake);
  const mpd::Command commands[] = {{"status", {}}, {"currentsong", {}}};
  auto replies = conn->RunList(commands);
  ASSERT_FALSE(replies.has_value());
  EXPECT_THAT(replies.error().message, HasSubstr("closed the connection"));
  EXPECT_THAT(conn->Run("status").error().message, HasSubstr("not connected"));
}

TEST(ConnectionClose, SendsCloseOnCloseAndOnDestruction) {
  FakeMpd fake;
  {
    auto conn = MustOpen(fake);
    ASSERT_TRUE(conn->Run("status").has_value());
    conn->Close();
    ASSERT_TRUE(fake.WaitForReceived("close"));
    conn->Close();  // idempotent, sends nothing more
    auto after = conn->Run("status");
    ASSERT_FALSE(after.has_value());
    EXPECT_THAT(after.error().message, HasSubstr("closed"));
  }
  EXPECT_THAT(fake.Received(), ElementsAre("status", "close"));

  FakeMpd other;
  { auto conn = MustOpen(other); }
  ASSERT_TRUE(other.WaitForReceived("close"));
  EXPECT_THAT(other.Received(), ElementsAre("close"));
}

// A connection let go of after Interrupt shut its socket down (the idle watcher's way out)
// says goodbye into a dead socket: that must not raise SIGPIPE, which would end a program
// that has not ignored it (as this test program has not).
TEST(ConnectionClose, GoodbyeAfterInterruptRaisesNoSignal) {
  FakeMpd fake;
  {
    auto conn = MustOpen(fake);
    ASSERT_TRUE(conn->Run("status").has_value());
    conn->Interrupt();
  }
  EXPECT_THAT(fake.Received(), ElementsAre("status"));
}

// The password goes out before anything else, the tag limits included, on the first
// connection and again on every later one.
TEST(ConnectionOpen, LogsInFirstOnEveryConnection) {
  FakeMpd fake;
  mpd::Address address = Tcp(fake);
  address.password = "s3cret";
  auto conn = mpd::Connection::Open(address, 5s);
  ASSERT_TRUE(conn.has_value()) << conn.error().message;
  (*conn)->LimitTags({"Artist"});
  ASSERT_TRUE((*conn)->Run("status").has_value());
  ASSERT_TRUE((*conn)->Reconnect().has_value());
  ASSERT_TRUE((*conn)->Run("stats").has_value());
  auto received = fake.Received();
  // The first socket's "close" may be read after the second socket's first lines.
  std::erase(received, "close");
  const std::vector<std::string> login = {"password \"s3cret\"", "tagtypes \"clear\"",
                                          "tagtypes \"enable\" \"Artist\""};
  std::vector<std::string> want = login;
  want.push_back("status");
  want.insert(want.end(), login.begin(), login.end());
  want.push_back("stats");
  EXPECT_EQ(received, want);
}

// A refused password fails the connect with the server's text, the password blotted out
// should the server quote it; one that would break the command line is never sent.
TEST(ConnectionOpen, ARefusedPasswordFailsWithoutShowingIt) {
  struct Case {
    const char* password;
    const char* wantPart;
    std::vector<std::string> wantReceived;
  };
  const Case cases[] = {
      {"s3cret", "refused the password: incorrect password ***", {"password \"s3cret\""}},
      {"s3cret\nclear", "contains a line break", {}},
  };
  for (const Case& c : cases) {
    FakeMpd fake;
    fake.OnCommand("password", FakeMpd::Ack(3, "incorrect password s3cret"));
    mpd::Address address = Tcp(fake);
    address.password = c.password;
    auto conn = mpd::Connection::Open(address, 5s);
    ASSERT_FALSE(conn.has_value());
    EXPECT_THAT(conn.error().message, HasSubstr(c.wantPart));
    EXPECT_THAT(conn.error().message, testing::Not(HasSubstr("s3cret")));
    EXPECT_EQ(fake.Received(), c.wantReceived);
  }
}

TEST(ConnectionClose, ReconnectClosesAHealthySocketFirst) {
  FakeMpd fake;
  auto conn = MustOpen(fake);
  ASSERT_TRUE(conn->Run("status").has_value());
  ASSERT_TRUE(conn->Reconnect().has_value());
  ASSERT_TRUE(conn->Run("stats").has_value());
  EXPECT_EQ(fake.ConnectionCount(), 2u);
  ASSERT_TRUE(fake.WaitForReceived("close"));
  EXPECT_THAT(fake.Received(), UnorderedElementsAre("status", "close", "stats"));

  // After Close, Reconnect brings the connection back.
  conn->Close();
  ASSERT_TRUE(conn->Reconnect().has_value());
  EXPECT_TRUE(conn->Run("ping").has_value());
  EXPECT_EQ(fake.ConnectionCount(), 3u);
}

TEST(ConnectionClose, FailedReconnectKeepsFailingWithTheReason) {
  auto fake = std::make_unique<FakeMpd>();
  auto conn = MustOpen(*fake);
  fake.reset();  // the server goes away
  auto again = conn->Reconnect();
  ASSERT_FALSE(again.has_value());
  EXPECT_THAT(again.error().message, HasSubstr("could not connect"));
  auto run = conn->Run("status");
  ASSERT_FALSE(run.has_value());
  EXPECT_THAT(run.error().message, HasSubstr("could not connect"));
}

}  // namespace

namespace {

// The limits on one request: a whole-request deadline that a trickling server cannot keep
// alive, Hurry for a program on its way out, a size limit on a reply that never ends, and a
// reply line too long for libmpdclient that costs only its own entry.

TEST(ConnectionLimits, ATricklingReplyMeetsItsDeadline) {
  FakeMpd fake;
  fake.OnCommand("status", FakeMpd::Stream("volume: 1", 200ms));
  auto conn = MustOpen(fake);
  conn->SetLimits({.deadline = 700ms});
  const auto start = std::chrono::steady_clock::now();
  auto status = conn->Run("status");
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(status.has_value());
  EXPECT_THAT(status.error().message, HasSubstr("within 700 ms"));
  EXPECT_GE(took, 700ms);
  EXPECT_LT(took, 5s);
  // The socket went with the request: later calls fail at once.
  EXPECT_FALSE(conn->Run("ping").has_value());
}

TEST(ConnectionLimits, HurryEndsAWaitingRequestAtOnce) {
  FakeMpd fake;
  fake.OnCommand("status", FakeMpd::Silent());
  auto conn = MustOpen(fake);
  std::chrono::steady_clock::time_point hurried;
  std::jthread outOfTime([&] {
    ASSERT_TRUE(fake.WaitForReceived("status"));
    hurried = std::chrono::steady_clock::now();
    conn->Hurry(100ms);
  });
  EXPECT_FALSE(conn->Run("status").has_value());
  outOfTime.join();
  EXPECT_LT(std::chrono::steady_clock::now() - hurried, 2s);
}

TEST(ConnectionLimits, AReplyThatNeverEndsMeetsTheSizeLimit) {
  FakeMpd fake;
  fake.OnCommand("listallinfo", FakeMpd::Stream("file: again/and/again.mp3", 0ms));
  auto conn = MustOpen(fake);
  conn->SetLimits({.maxReplyBytes = 1 << 20});
  auto listing = conn->Run("listallinfo");
  ASSERT_FALSE(listing.has_value());
  EXPECT_THAT(listing.error().message, HasSubstr("larger than 1048576 bytes"));
}

TEST(ConnectionLimits, ALineTooLongCostsOnlyItsEntry) {
  FakeMpd fake;
  const std::string longTitle(5000, 'x');
  fake.OnCommand("listallinfo", "file: a.mp3\nTitle: A\nfile: b.mp3\nArtist: B\nTitle: " +
                                    longTitle + "\nfile: c.mp3\nTitle: C\n");
  fake.OnCommand("lsinfo", [longTitle](const std::string& line) {
    if (line.find("b.mp3") != std::string::npos)
      return FakeMpd::Ok("file: b.mp3\nTitle: " + longTitle + "\n");
    return FakeMpd::Ok("file: " + line.substr(8, line.size() - 9) + "\n");
  });
  auto conn = MustOpen(fake);

  // The reply stops at the long line, the song that held it keeps what came before it.
  auto listing = conn->Fetch({"listallinfo", {}});
  ASSERT_TRUE(listing.has_value()) << listing.error().message;
  EXPECT_TRUE(listing->cut);
  ASSERT_EQ(listing->reply.size(), 2u);
  EXPECT_EQ(listing->reply[1], (mpd::Attributes{{"file", "b.mp3"}, {"Artist", "B"}}));
  // Each command of a list keeps its own reply; the one after the cut still comes.
  const mpd::Command each[] = {{"lsinfo", {"a.mp3"}}, {"lsinfo", {"b.mp3"}}, {"lsinfo", {"c.mp3"}}};
  auto results = conn->RunEach(each);
  ASSERT_TRUE(results.has_value()) << results.error().message;
  EXPECT_EQ((*results)[0].value().front().Get("file"), "a.mp3");
  EXPECT_EQ((*results)[1].value().front().Get("file"), "b.mp3");
  EXPECT_EQ((*results)[2].value().front().Get("file"), "c.mp3");
  EXPECT_TRUE(conn->Run("ping").has_value());
  EXPECT_EQ(fake.ConnectionCount(), 3u);  // opened anew after each cut
}

// A command list whose reply goes on after its last "list_OK", into garbage: an error, and
// the connection, out of step, is dropped. (The fuzzing corpus of the reply reader holds the
// input on which libmpdclient's own way of finishing such a reply aborted the program.)
TEST(ConnectionLimits, AListReplyThatGoesOnIsAnError) {
  FakeMpd fake;
  fake.OnCommand("status", "volume: 1\nlist_OK\nextra: pair\n\xff\xff\n");
  auto conn = MustOpen(fake);
  const mpd::Command list[] = {{"ping", {}}, {"status", {}}};
  auto results = conn->RunEach(list);
  EXPECT_FALSE(results.has_value());
  EXPECT_FALSE(conn->Run("ping").has_value());  // dropped, out of step
}

TEST(ConnectionLimits, TheTagsAreLimitedOnEveryConnection) {
  FakeMpd fake;
  auto conn = MustOpen(fake);
  conn->LimitTags({"Artist", "Title"});
  ASSERT_TRUE(conn->Reconnect());
  const std::string clear = "tagtypes \"clear\"";
  const std::string enable = "tagtypes \"enable\" \"Artist\" \"Title\"";
  // The first connection's goodbye is read by its own session thread, so it may be
  // recorded before or after the second connection's lines.
  ASSERT_TRUE(fake.WaitForReceived("close"));
  std::vector<std::string> received = fake.Received();
  EXPECT_EQ(std::erase(received, "close"), 1u);
  EXPECT_THAT(received, ElementsAre(clear, enable, clear, enable));
}

}  // namespace
