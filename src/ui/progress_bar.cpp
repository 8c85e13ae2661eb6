#include "ui/progress_bar.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "mpd/attributes.h"
#include "term/color.h"
#include "ui/player_state.h"
#include "ui/server_link.h"
#include "ui/shared.h"
#include "utils/status_text.h"
#include "widgets/util.h"

namespace ui {

std::string CurrentSong;

namespace {

constexpr std::string_view kNoTime = "   ---:---";

// A status number; nothing when the text is not one (an empty "elapsed" while stopped).
std::optional<double> ParseSeconds(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// "Consume: On" while the mode is on: "1", or "oneshot" for once only; nothing while "0" or
// not reported.
void AddModeWord(std::vector<std::string>& words, std::string_view name, std::string_view value) {
  if (value.empty() || value == "0") return;
  words.push_back(std::string(name) + ": " + (value == "oneshot" ? "Once" : "On"));
}

// The first entry of a reply, or an empty one.
mpd::Attributes First(const mpd::Reply& reply) {
  if (reply.empty()) return {};
  return reply.front();
}

// What the last draw with the server up showed: the bar keeps showing it while the server
// is down.
Progress lastShown;
// The renderer is to be told the current song at the next draw, whatever it was told.
bool songUntold = false;

// The bar while the server is down: what it last said, with the reconnecting line in place of
// the player's state and modes.
Progress WhileDown() {
  Progress progress = lastShown;
  progress.statusLine = ReconnectingLine(LINK().Reason());
  progress.modeWords.clear();
  return progress;
}

// Tells the renderer when the current song changed. Songs are told apart by their line: the
// same title and artist count as the same song.
void TellRenderer(const mpd::Attributes& current, const std::string& songLine) {
  const bool untold = std::exchange(songUntold, false);
  if (current.Empty()) {
    if (!CurrentSong.empty() || untold) {
      CurrentSong.clear();
      if (RENDERER != nullptr) RENDERER->Send("stop");
    }
  } else if (songLine != CurrentSong || untold) {
    if (RENDERER != nullptr) RENDERER->Send(std::string(current.Get("file")));
    CurrentSong = songLine;
  }
}

// The bar's texts for the current song and the status reply (a failing status reads as an
// empty one).
Progress MakeProgress(const mpd::Attributes& current,
                      const core::Result<mpd::Reply>& statusReply) {
  Progress progress;
  progress.songLine = "[green::bi]" + widgets::Escape(current.Get("Title")) + "[-:-:-] - " +
                      "[blue::b]" + widgets::Escape(current.Get("Artist")) + "\n";

  const mpd::Attributes status = statusReply ? First(*statusReply) : mpd::Attributes{};
  // A server without a mixer says -1, or since MPD 0.23 leaves the volume out: both show -1.
  const std::string volume =
      statusReply && !status.Has("volume") ? "-1" : std::string(status.Get("volume"));

  const std::optional<double> elapsed = ParseSeconds(status.Get("elapsed"));
  const std::optional<double> duration = ParseSeconds(status.Get("duration"));

  progress.statusLine = "[[::i] " + utils::FormatString(status.Get("state")) +
                        " [-:-:-]Shuffle: " + utils::FormatString(status.Get("random")) +
                        " Repeat: " + utils::FormatString(status.Get("repeat")) +
                        " Volume: " + volume + " ]";
  AddModeWord(progress.modeWords, "Consume", status.Get("consume"));
  AddModeWord(progress.modeWords, "Single", status.Get("single"));

  if (duration.value_or(0) == 0) {
    progress.timeText = kNoTime;
    return progress;
  }
  progress.percentage = elapsed.value_or(0) / *duration * 100;
  if (*duration > 0) progress.duration = *duration;
  if (!elapsed || !duration) return progress;

  char percent[64];
  std::snprintf(percent, sizeof percent, "(%.2f%%)",
                static_cast<double>(static_cast<float>(progress.percentage)));
  progress.timeText = utils::StrTime(*elapsed) + "/" + utils::StrTime(*duration) + percent;
  return progress;
}

}  // namespace

ProgressBar& ProgressBar::SetProgressFunc(ProgressFunc f) {
  progressFunc_ = std::move(f);
  return *this;
}

ProgressBar& ProgressBar::SetSeekFunc(SeekFunc f) {
  seek_ = std::move(f);
  return *this;
}

void ProgressBar::Draw(term::Screen& screen) {
  SetBorder(true);
  SetBackgroundColor(term::Color());
  Progress progress = progressFunc_ ? progressFunc_() : Progress{};
  BarTitle = std::move(progress.songLine);
  // The title is printed between the corners.
  BarTopTitle = WithModeWords(std::move(progress.statusLine), progress.modeWords,
                              std::max(GetRect().width - 2, 0));
  BarText = std::move(progress.timeText);
  SetTitle(BarTopTitle);
  SetTitleAlign(widgets::AlignRight);
  DrawForSubclass(screen, *this);

  const widgets::Rect inner = GetInnerRect();
  const term::Color white = term::GetColor("white");
  // The song line starts one column in, like the bar, and stops short of the right border. A
  // box too short for a row leaves the row out: nothing is drawn below the box.
  if (inner.height > 0) {
    widgets::Print(screen, BarTitle, inner.x + 1, inner.y, inner.width - 1, widgets::AlignLeft,
                   white);
  }
  const bool barFits = inner.height > 2;
  if (barFits) {
    widgets::Print(screen, GetProgressGlyph(inner.width - 2, progress.percentage, BarText), inner.x,
                   inner.y + 2, inner.width - 1, widgets::AlignRight, white);
  }
  // Right-aligned in width - 1 cells, the bar of width - 2 starts one column in.
  bar_ = {inner.x + 1, inner.y + 2, std::max(inner.width - 2, 0), barFits ? 1 : 0};
  duration_ = progress.duration;
}

widgets::MouseHandlerFunc ProgressBar::MouseHandler() {
  return WrapMouseHandler([this](widgets::MouseAction action, const widgets::MouseEvent& event,
                                 const widgets::FocusDelegate&) -> widgets::MouseResult {
    if (action != widgets::MouseAction::kLeftDown || !bar_.Contains(event.x, event.y)) return {};
    if (duration_ > 0 && seek_) seek_(duration_ * (event.x - bar_.x) / bar_.width);
    return {.consumed = true, .capture = nullptr};
  });
}

std::shared_ptr<ProgressBar> NewProgressBar() {
  return std::make_shared<ProgressBar>();
}

Progress progressFunction() {
  if (CONN == nullptr) {
    ReportConnectionLost({"not connected"});
    return {};
  }
  if (!LINK().Up()) return WhileDown();
  // Asked afresh only when they may have changed (see PlayerState).
  const PlayerState::Replies& replies = PLAYER().Current(*CONN);
  if (!replies.song) {
    ReportConnectionLost(replies.song.error());
    return LINK().Up() ? Progress{} : WhileDown();
  }
  const mpd::Attributes current = First(*replies.song);
  lastShown = MakeProgress(current, replies.status);
  TellRenderer(current, lastShown.songLine);
  return lastShown;
}

void ForgetShownSong() {
  songUntold = true;
}

std::string WithModeWords(std::string statusLine, const std::vector<std::string>& modeWords,
                          int width) {
  constexpr std::string_view kClose = " ]";
  const std::size_t at =
      statusLine.ends_with(kClose) ? statusLine.size() - kClose.size() : statusLine.size();
  std::string words;
  int used = widgets::TaggedStringWidth(statusLine);
  for (const std::string& word : modeWords) {
    const int cells = 1 + static_cast<int>(word.size());
    if (used + cells > width) break;
    words.append(1, ' ').append(word);
    used += cells;
  }
  statusLine.insert(at, words);
  return statusLine;
}

std::string GetProgressGlyph(double width, double percentage, std::string_view btext) {
  const double cells = std::isfinite(width) ? std::clamp(width, 0.0, 1e6) : 0.0;
  const auto n = static_cast<int>(cells);
  const int textLength = static_cast<int>(btext.size());

  const std::string background(static_cast<std::size_t>(std::max(n - textLength, 0)), ' ');
  // Too narrow a bar would put the text before its start: InsertAt keeps it inside.
  std::string line = utils::InsertAt(background, btext, static_cast<int>(cells * 0.5) - 10);
  // A text longer than the bar is cut to the bar.
  if (static_cast<int>(line.size()) > n) line.resize(static_cast<std::size_t>(n));

  const double filled = percentage * cells / 100;
  const int fill = std::isfinite(filled)
                       ? static_cast<int>(std::clamp(filled, 0.0, static_cast<double>(line.size())))
                       : 0;
  return "[black:white:b]" + line.substr(0, static_cast<std::size_t>(fill)) + "[-:-:-]" +
         line.substr(static_cast<std::size_t>(fill));
}

}  // namespace ui
