#pragma once

// The main screen: a search bar across the top, a narrow left column with the navigation bar
// above the cover-art box, the main table filling the rest, and the status bar across the
// bottom, all under one Pages on which notification boxes are laid.
//
// NewApplication builds the tree once; it never changes shape afterwards (only notification
// pages come and go). The record is built on the main thread before the event loop starts
// and is then touched only by the loop (other tasks go through App->Post or App->QueueUpdate).

#include <memory>

#include "ui/progress_bar.h"
#include "widgets/application.h"
#include "widgets/inputfield.h"
#include "widgets/pages.h"
#include "widgets/table.h"

namespace ui {

struct Application {
  std::unique_ptr<widgets::Application> App;
  std::shared_ptr<widgets::Table> ExpandedView;  // the main table the current view fills
  std::shared_ptr<widgets::Table> Navbar;
  std::shared_ptr<widgets::InputField> SearchBar;
  std::shared_ptr<::ui::ProgressBar> ProgressBar;
  std::shared_ptr<widgets::Pages> Pages;  // the root
};

// Fixed sizes of the layout, in cells.
inline constexpr int kSearchBarHeight = 3;
inline constexpr int kLeftColumnWidth = 17;
inline constexpr int kCoverArtHeight = 9;
inline constexpr int kProgressBarHeight = 5;

// Builds the tree and the application object that will run it. No terminal is touched: the
// screen is made when App->Run starts, by `screenFactory` when one is given (tests hand in a
// memory screen), else on the user's terminal. The main table has the focus and the
// navigation bar's first row ("PlayList") is selected.
std::shared_ptr<Application> NewApplication(
    widgets::Application::ScreenFactory screenFactory = nullptr);

}  // namespace ui
