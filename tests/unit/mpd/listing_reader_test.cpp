// The long-list reader on canned replies: the bytes a server would send, written into one end
// of a socket pair before the reader reads the other.

#include "mpd/listing_reader.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/unique_fd.h"

namespace {

using namespace std::chrono_literals;
using End = mpd::ListingEnd;
using Kind = core::Error::Kind;
using Status = mpd::LineReader::Status;

// What one reading gave: how it ended, and each entry handed over as "key=value;...".
struct Outcome {
  mpd::ListingRead read;
  std::vector<std::string> entries;
};

// Reads `reply` as the server's whole answer; the server hangs up after it.
Outcome Read(const std::string& reply, bool withDirectories, std::size_t budget) {
  int fds[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  core::UniqueFd ours(fds[0]);
  core::UniqueFd server(fds[1]);
  // Small replies all fit the socket's buffer, so writing never waits for the reader.
  EXPECT_EQ(::send(server.Get(), reply.data(), reply.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(reply.size()));
  ::shutdown(server.Get(), SHUT_WR);

  Outcome out;
  const mpd::EntrySink sink = [&out](mpd::Attributes& entry) {
    std::string text;
    entry.ForEach([&text](std::string_view key, std::string_view value) {
      text.append(text.empty() ? "" : ";").append(key).append("=").append(value);
    });
    out.entries.push_back(text);
  };
  mpd::EntryGatherer gatherer(sink, withDirectories);
  mpd::LineReader reader(ours.Get(), 5s);
  out.read = mpd::ReadListing(reader, gatherer, budget);
  EXPECT_EQ(gatherer.Handed(), out.entries.size());
  return out;
}

TEST(ListingReader, ReadsCannedReplies) {
  const std::string songs =
      "directory: Jazz\nLast-Modified: 2024\n"
      "file: Jazz/a.flac\nTitle: A\n"
      "playlist: Jazz/mix.m3u\nLast-Modified: 2024\n"
      "directory: Jazz/Live\n"
      "file: Jazz/b.mp3\n";
  const std::string tooLong = "Title: " + std::string(mpd::LineReader::kMaxLine, 'x') + "\n";
  constexpr std::size_t kAll = std::size_t{1} << 20;
  struct Case {
    const char* name;
    std::string reply;
    End end;
    std::vector<std::string> entries;
    bool withDirectories = false;
    std::size_t budget = kAll;
  };
  const Case cases[] = {
      {"songs only",
       songs + "OK\n",
       End::kComplete,
       {"file=Jazz/a.flac;Title=A", "file=Jazz/b.mp3"}},
      {"directories kept",
       songs + "OK\n",
       End::kComplete,
       {"directory=Jazz;Last-Modified=2024", "file=Jazz/a.flac;Title=A", "directory=Jazz/Live",
        "file=Jazz/b.mp3"},
       true},
      // Not a listing: one entry, "playlist" the queue's version.
      {"status", "volume: 40\nplaylist: 7\nOK\n", End::kComplete, {"volume=40;playlist=7"}},
      {"empty", "OK\n", End::kComplete, {}},
      // Only the entries before it are handed over; the one being read stays behind.
      {"garbled line", "file: a\nfile: b\nno colon here\nOK\n", End::kGarbled, {"file=a"}},
      {"bytes after OK", "file: a\nOK\nfile: b\n", End::kGarbled, {"file=a"}},
      // Keys and values count, not the ": " or the line feed: 4 + 1 and 5 + 1.
      {"within the budget",
       "file: a\nTitle: b\nOK\n",
       End::kComplete,
       {"file=a;Title=b"},
       false,
       11},
      {"over the budget", "file: a\nTitle: bc\nOK\n", End::kTooLarge, {}, false, 11},
      {"line too long", "file: a\nfile: b\n" + tooLong + "OK\n", End::kTooLong, {"file=a"}},
      {"server hangs up", "file: a\nfile: b\n", End::kLost, {"file=a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome got = Read(c.reply, c.withDirectories, c.budget);
    EXPECT_EQ(got.read.end, c.end);
    EXPECT_EQ(got.entries, c.entries);
  }
  EXPECT_EQ(Read("file: a\n", false, kAll).read.status, Status::kClosed);
}

// An ACK ends the reply with the server's text, told apart by its code: a command the server
// does not know or has switched off (5; Mopidy says 0) is not just any refusal.
TEST(ListingReader, AnAckIsARefusalWithTheServersText) {
  struct Case {
    const char* line;
    const char* message;
    Kind kind;
  };
  const Case cases[] = {
      {"ACK [5@0] {listallinfo} unknown command \"listallinfo\"", "unknown command \"listallinfo\"",
       Kind::kUnknownCommand},
      {"ACK [0@0] {listall} \"listall\" has been disabled in the server",
       "\"listall\" has been disabled in the server", Kind::kUnknownCommand},
      {"ACK [50@0] {lsinfo} No such directory", "No such directory", Kind::kOther},
      {"ACK [50@0] no command named", "no command named", Kind::kOther},
      {"ACK garbled", "ACK garbled", Kind::kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Outcome got = Read(std::string("file: a\n") + c.line + "\n", false, 1 << 20);
    EXPECT_EQ(got.read.end, End::kRefused);
    EXPECT_EQ(got.read.refusal.message, c.message);
    EXPECT_EQ(got.read.refusal.kind, c.kind);
    EXPECT_TRUE(got.entries.empty());
  }
}

// A window of a long list is taken off the socket whole before its lines are handed out: up
// to its "OK" or "ACK" line, or as far as the most it may take, or the server's hang-up; the
// lines then come out as they went in, and a failure on the way stays for them.
TEST(LineReader, TakesAWholeReplyBeforeHandingOutItsLines) {
  std::string large;  // larger than one chunk of the reader's
  for (int i = 0; i < 40'000; ++i) large += "file: s" + std::to_string(i) + "\n";
  struct Case {
    const char* name;
    std::string reply;
    std::size_t most;
    Status status;
    bool whole;
    std::optional<std::size_t> songs;  // nothing: as far as it came
  };
  const Case cases[] = {
      {"ends with OK", large + "OK\n", 1 << 20, Status::kLine, true, 40'000},
      {"ends with an ACK", "file: a\nACK [50@0] {find} no\n", 1 << 20, Status::kLine, true, 1},
      {"stops at the most", large + "OK\n", 1000, Status::kLine, false, std::nullopt},
      {"server hangs up", "file: a\nfile: b\n", 1 << 20, Status::kClosed, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    core::UniqueFd ours(fds[0]);
    core::UniqueFd server(fds[1]);
    std::jthread writer([&] {
      for (std::size_t sent = 0; sent < c.reply.size();) {
        const ssize_t n =
            ::send(server.Get(), c.reply.data() + sent, c.reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::shutdown(server.Get(), SHUT_WR);
    });
    mpd::LineReader reader(ours.Get(), 5s);
    bool whole = false;
    EXPECT_EQ(reader.TakeReply(c.most, whole), c.status);
    EXPECT_EQ(whole, c.whole);
    if (c.songs) {
      EXPECT_EQ(reader.CountLines("file: "), *c.songs);
    }
    std::string lines;
    std::string_view line;
    Status next = Status::kLine;
    while ((next = reader.Next(line)) == Status::kLine) lines.append(line).append("\n");
    writer.join();
    EXPECT_EQ(lines, c.reply);
    EXPECT_EQ(next, Status::kClosed);
  }
}

// The windows of one listing go through one buffer, each reader handing it to the next: a
// reader given a buffer that held a longer reply reads only its own, and one given a buffer
// too small for its reply grows it with the bytes kept.
TEST(LineReader, ABufferHandedOnHoldsOnlyTheNewReply) {
  std::string longer;
  for (int i = 0; i < 60'000; ++i) longer += "file: old" + std::to_string(i) + "\n";
  longer += "OK\n";
  std::string shorter = "file: new\nTitle: N\nOK\n";
  std::string lines;
  mpd::ReadBuffer buffer;
  for (const std::string* reply : {&shorter, &longer, &shorter}) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    core::UniqueFd ours(fds[0]);
    core::UniqueFd server(fds[1]);
    std::jthread writer([&] {
      for (std::size_t sent = 0; sent < reply->size();) {
        const ssize_t n =
            ::send(server.Get(), reply->data() + sent, reply->size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
    });
    mpd::LineReader reader(ours.Get(), 5s, std::move(buffer));
    bool whole = false;
    ASSERT_EQ(reader.TakeReply(std::size_t{16} << 20, whole), Status::kLine);
    EXPECT_TRUE(whole);
    EXPECT_EQ(reader.CountLines("file: "), reply == &longer ? 60'000u : 1u);
    lines.clear();
    std::string_view line;
    while (reader.Next(line) == Status::kLine && line != "OK") lines.append(line).append("\n");
    EXPECT_EQ(lines + "OK\n", *reply);
    EXPECT_FALSE(reader.Leftover());
    buffer = reader.TakeBuffer();
    EXPECT_GE(buffer.Size(), reply == &longer ? longer.size() : 0u);
  }
}

}  // namespace
