// Several commands in one command list: one round trip for all of them.

#include <mpd/client.h>

#include <algorithm>
#include <utility>

#include "mpd/connection.h"
#include "mpd/reply_reader.h"

namespace mpd {

core::Result<std::vector<Reply>> Connection::RunList(std::span<const Command> commands) {
  for (const Command& command : commands)
    if (auto ok = CheckCommand(command); !ok) return std::unexpected(ok.error());
  std::vector<Reply> replies;
  if (commands.empty()) return replies;
  std::vector<core::Result<Reply>> results(commands.size());
  std::vector<const Command*> sent;
  std::vector<core::Result<Reply>*> targets;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    sent.push_back(&commands[i]);
    targets.push_back(&results[i]);
  }
  std::lock_guard lock(mutex_);
  auto done = ExchangeList(sent, targets);
  if (!done) return std::unexpected(done.error());
  replies.reserve(commands.size());
  for (std::size_t i = 0; i < *done; ++i) {
    if (!results[i]) return std::unexpected(results[i].error());
    replies.push_back(std::move(*results[i]));
  }
  if (*done < commands.size()) return core::Fail("a reply line was too long");
  return replies;
}

core::Result<std::vector<core::Result<Reply>>> Connection::RunEach(
    std::span<const Command> commands) {
  std::vector<core::Result<Reply>> results(commands.size());
  // The commands that can go out, and where their results belong.
  std::vector<const Command*> pending;
  std::vector<core::Result<Reply>*> targets;
  pending.reserve(commands.size());
  targets.reserve(commands.size());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (auto ok = CheckCommand(commands[i]); !ok) {
      results[i] = std::unexpected(ok.error());
      continue;
    }
    pending.push_back(&commands[i]);
    targets.push_back(&results[i]);
  }

  std::lock_guard lock(mutex_);
  for (std::size_t next = 0; next < pending.size();) {
    const std::size_t length = std::min(pending.size() - next, kMaxListLength);
    auto done = ExchangeList(std::span(pending).subspan(next, length),
                             std::span(targets).subspan(next, length));
    if (!done) return std::unexpected(done.error());
    next += *done;
  }
  return results;
}

core::Result<Reply> Connection::RunWithAllTags(const Command& command) {
  std::vector<std::string> tags;
  {
    std::lock_guard lock(mutex_);
    tags = tags_;
  }
  if (tags.empty()) return Run(command);
  Command enable{"tagtypes", {"enable"}};
  enable.args.insert(enable.args.end(), tags.begin(), tags.end());
  // RunEach sends what follows a refusal in a list of its own: the limits always come back.
  const Command list[] = {{"tagtypes", {"all"}}, command, {"tagtypes", {"clear"}}, enable};
  auto results = RunEach(list);
  if (!results) return std::unexpected(results.error());
  return std::move((*results)[1]);
}

bool Connection::SendList(std::span<const Command* const> commands) {
  mpd_connection* c = conn_.get();
  bool sent = mpd_command_list_begin(c, true);
  for (std::size_t i = 0; sent && i < commands.size(); ++i) sent = Send(c, *commands[i]);
  return sent && mpd_command_list_end(c);
}

core::Result<std::size_t> Connection::ExchangeList(std::span<const Command* const> commands,
                                                   std::span<core::Result<Reply>* const> results) {
  return Reopening([&] { return ExchangeListOnce(commands, results); });
}

core::Result<std::size_t> Connection::ExchangeListOnce(
    std::span<const Command* const> commands, std::span<core::Result<Reply>* const> results) {
  if (!conn_) return NotConnected();
  mpd_connection* c = conn_.get();
  const std::chrono::milliseconds deadline = limits_.deadline;
  watchdog_.Arm(mpd_connection_get_fd(c), deadline);
  if (!SendList(commands)) {
    // The server may hold a half-sent list; nothing later on this socket can be trusted. One
    // that hung up while it was sent ran none of it.
    const bool expired = watchdog_.Disarm();
    unanswered_ = !expired && HungUpUnanswered(c);
    core::Error error = ReadFailure(expired, false, deadline);
    Drop(error.message);
    return std::unexpected(error);
  }
  for (std::size_t i = 0; i < commands.size(); ++i) {
    Reply reply;
    const EntrySink collect = [&reply](Attributes& entry) { reply.push_back(std::move(entry)); };
    EntryGatherer gatherer(collect);
    std::size_t budget = limits_.maxReplyBytes;
    const ReadEnd end = ReadEntries(c, gatherer, budget);
    // "list_OK" ends each reply; mpd_response_next steps over it to the next one.
    if (end == ReadEnd::kComplete && (i + 1 == commands.size() || mpd_response_next(c))) {
      *results[i] = std::move(reply);
      continue;
    }
    const bool expired = watchdog_.Disarm();
    if (end != ReadEnd::kTooLarge && !expired && mpd_connection_get_error(c) == MPD_ERROR_SERVER) {
      // The server names the refused command by its place in the list, and stopped there.
      const std::size_t refused =
          std::min<std::size_t>(mpd_connection_get_server_error_location(c), i);
      *results[refused] = std::unexpected(TakeError());
      return refused + 1;
    }
    if (end == ReadEnd::kFailed && !expired && LineTooLong(c)) {
      // This command's reply is cut; the ones after it go again on a new socket.
      if (auto cut = CutShort(gatherer); !cut) return std::unexpected(cut.error());
      *results[i] = std::move(reply);
      return i + 1;
    }
    // Nothing of the first reply came: the server ran none of the list.
    unanswered_ = end == ReadEnd::kFailed && !expired && i == 0 &&
                  budget == limits_.maxReplyBytes && HungUpUnanswered(c);
    return std::unexpected(ReadFailure(expired, end == ReadEnd::kTooLarge, deadline));
  }
  const bool finished = FinishList(c);
  const bool expired = watchdog_.Disarm();
  if (!finished || expired) return std::unexpected(ReadFailure(expired, false, deadline));
  return commands.size();
}

}  // namespace mpd
