#include <iostream>
#include <span>

#include "main/command_line.h"
#include "main/startup.h"

int main(int argc, char* argv[]) {
  // Arguments are settled before any configuration, terminal or server work.
  const std::span<const char* const> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  if (const auto status = app::HandleArguments(args, std::cout, std::cerr)) return *status;
  return app::Run();
}
