#include "ui/server_link.h"

#include <utility>

#include "utils/console.h"
#include "widgets/util.h"

namespace ui {

void ServerLink::SetDown(std::string reason) {
  up_ = false;
  reason_ = std::move(reason);
}

void ServerLink::SetUp() {
  up_ = true;
  reason_.clear();
}

ServerLink& LINK() {
  static ServerLink link;
  return link;
}

std::string ReconnectingLine(const std::string& reason) {
  // Like the player's state in the usual line: the words in italics after the opening "[ ".
  return "[[red::i] Connection lost, reconnecting...[-:-:-] (" +
         widgets::Escape(utils::VisibleControls(reason)) + ") ]";
}

}  // namespace ui
