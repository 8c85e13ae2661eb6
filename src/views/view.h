#pragma once

// The views the main table shows (the play queue, the library's folders, search results and
// the filter over the current folder) and the one that is active.
//
// A view has no state of its own: it acts on the process-wide state (the screen record, the
// connection, the folder being shown, the last search and filter results), so one instance
// of each lives for the whole program. Every operation runs on the event loop: key commands
// call them, and the main table's draw hook calls Update of the current view before every
// draw of the table. Update fills the table with the view's current content, unless the
// table still shows it (Filled, StillShows): while the server's changes come as they happen,
// the queue and the folder keep their rows until the server reports a change to them;
// without that news nothing tells when they changed, and they are asked from MPD at every
// draw. Operations read the selected entry from the table's selected row: row r always shows
// entry r of the view's content.

#include <optional>
#include <string>
#include <string_view>

#include "mpd/command.h"
#include "term/color.h"
#include "widgets/table.h"

namespace views {

class View {
 public:
  virtual ~View() = default;

  // Adds the selected entry to the queue without starting it.
  virtual void AddToPlaylist() = 0;
  // Removes the selected entry from the queue.
  virtual void DeleteSongFromPlaylist() = 0;
  // Starts the live filter over the current folder.
  virtual void FocusBuffSearchView() = 0;
  // The view's fixed name, by which other parts tell the views apart.
  virtual std::string GetViewName() const = 0;
  // Leaves: ends the program, or leaves the filter.
  virtual void Quit() = 0;
  // Opens or plays the selected entry.
  virtual void ShowChildrenContent() = 0;
  // Moves one level up.
  virtual void ShowParentContent() = 0;
  // Clears `table` and fills it with the view's current content, or leaves it as it is when
  // it still shows that content.
  virtual void Update(widgets::Table& table) = 0;
  // Another view has taken the table: lets go of what only this one needed. Nothing by
  // default.
  virtual void Hide() {}
  // The request whose reply describes the selected song ("lsinfo" of its file, "playlistid"
  // of a queued one); nothing when the selection is not a song, as by default.
  virtual std::optional<mpd::Command> DescribeSelected() const { return std::nullopt; }
};

// The active view; start-up makes it the play queue before the event loop runs. Event loop
// only afterwards.
extern View* CurrentView;
// Makes `view` the active one. When it replaces another, that one is hidden (View::Hide)
// once `view` is current, and the main table shows the new one from its top (ShowFromTop).
void SetCurrentView(View& view);

// The table shows a list anew: its first rows, with the first selectable row selected,
// whatever it showed and however it was scrolled before.
void ShowFromTop(widgets::Table& table);

// The colours the views paint with, by the toolkit's names: green (palette 2), purple (5),
// yellow (11), blue (12) and white (15).
struct ViewColors {
  term::Color green;
  term::Color purple;
  term::Color yellow;
  term::Color blue;
  term::Color white;
};
const ViewColors& Colors();

// What the main table shows now: which view filled it, for which width, and a key the view
// chose for its content (the queue's version, the folder and the library's generation). A
// view whose content did not change may then leave the table as it is instead of refilling
// it at every draw. Event loop only.
void Filled(const View& view, int width, std::string key);
bool StillShows(const View& view, int width, const std::string& key);
// The next Update fills the table anew whatever it was filled for: the server came back, and
// its content may have changed under the same key.
void Refill();
// How many times Refill was called: a view that keeps content of its own between fills (the
// queue's songs) tells from it that the server came back.
unsigned Refills();

// A table cell as every view makes them: `text` (it may carry colour tags) left-aligned in
// `foreground` on black, bold or not, selectable.
widgets::TableCellPtr GetCell(std::string text, term::Color foreground, bool bold);

// Outside text (a tag, a file name) cut or padded to a column of `width` bytes, then
// escaped so that it shows as it is: the width counts what is shown, not the escapes.
std::string Column(std::string_view text, int width);

// While the library is still being listed: fills `table` with the loading line alone (not
// selectable, so that no key acts on it) and returns true. False once the library is in.
bool ShowsLoading(const View& view, widgets::Table& table);

// Hands `text` to the notification service, if one runs.
void Send(std::string text);

}  // namespace views
