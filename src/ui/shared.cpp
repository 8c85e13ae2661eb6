/*
 * Holds the connection, the renderer and the connection-lost handler as plain globals, set by
 * start-up.
 */
#include "ui/shared.h"

#include <optional>
#include <utility>

namespace ui {

mpd::Connection* CONN = nullptr;
RendererHandle* RENDERER = nullptr;

namespace {
ConnectionLostHandler connectionLost;
}  // namespace

void SetConnection(mpd::Connection* connection) {
  CONN = connection;
}

void ConnectRenderer(RendererHandle* renderer) {
  RENDERER = renderer;
}

void SetConnectionLostHandler(ConnectionLostHandler handler) {
  connectionLost = std::move(handler);
}

void ReportConnectionLost(const core::Error& error) {
  // Without a handler the report is dropped.
  if (connectionLost) connectionLost(error);
}

bool ReportIfLost() {
  if (CONN == nullptr) return false;
  // A failed request whose connection names no loss counts as refused: false, and nothing is
  // reported.
  const std::optional<core::Error> loss = CONN->LossReason();
  if (!loss) return false;
  ReportConnectionLost(*loss);
  return true;
}

}  // namespace ui
