#pragma once

// Pages: stacks named widgets on top of each other and draws the visible ones from bottom
// to top. The screen uses it to lay notification boxes over the main layout. Owns (shares)
// the pages' widgets and remembers the focus delegate of its last Focus call, with which
// adding or removing a page moves the focus to the new top page.
//
// Event-loop thread only, like every widget: another thread adds or removes pages through
// the application's update queue.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "term/screen.h"
#include "widgets/box.h"
#include "widgets/primitive.h"

namespace widgets {

struct page {
  std::string Name;
  std::shared_ptr<Primitive> Item;
  bool Resize = false;  // given the pages' inner rectangle before each draw
  bool Visible = false;
};

class Pages : public Box {
 public:
  Pages() = default;

  // Puts a page on top, replacing the first one of the same name. When the pages had the
  // focus, it moves to the new top visible page.
  Pages& AddPage(std::string name, std::shared_ptr<Primitive> item, bool resize, bool visible);
  // Takes away the first page of that name; when it was visible and nothing below the top
  // page is visible any more, the top page is shown. When the pages had the focus, it moves
  // to the top visible page.
  Pages& RemovePage(std::string_view name);
  // Called whenever the set of visible pages changes.
  Pages& SetChangedFunc(std::function<void()> handler);

  bool HasPage(std::string_view name) const;
  // Bottom to top.
  const std::vector<page>& GetPages() const { return pages_; }

  void Draw(term::Screen& screen) override;
  // Hands the focus to the top visible page (or takes it itself) and keeps `delegate` for
  // later page changes; an empty delegate does nothing.
  void Focus(const FocusDelegate& delegate) override;
  bool HasFocus() const override;
  // Passes the key to the lowest page whose widget has the focus and takes keys.
  InputHandlerFunc InputHandler() override;
  // Passes the mouse action to the visible pages under the pointer, top to bottom, until
  // one uses it: a box laid over the screen lets what it does not use through.
  MouseHandlerFunc MouseHandler() override;

 private:
  std::vector<page> pages_;
  FocusDelegate setFocus_;
  std::function<void()> changed_;
};

std::shared_ptr<Pages> NewPages();

}  // namespace widgets
