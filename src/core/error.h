#pragma once

// The error value every fallible operation returns beside its result. Modules never let an
// exception cross their boundary: library exceptions are caught where they are thrown and
// turned into an Error.

#include <expected>
#include <string>
#include <utility>

namespace core {

struct Error {
  // The few failures a caller acts on rather than only reports.
  enum class Kind {
    kOther,
    kPeerClosed,      // the other end hung up (e.g. a server dropping a client whose reply
                      // outgrew its buffer)
    kUnknownCommand,  // the server does not know the command or has it switched off
  };

  std::string message;
  Kind kind = Kind::kOther;
};

template <typename T>
using Result = std::expected<T, Error>;

// Shorthand for `return std::unexpected(Error{...})`.
inline std::unexpected<Error> Fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

}  // namespace core
