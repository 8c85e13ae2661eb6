#pragma once

// The program's start-up order, from module initialisation to the first frame, and the
// console messages of each failure on the way.

namespace app {

// Runs the program and returns its exit status. Every failure before the screen takes
// over prints its coloured lines and the failure's own text, and gives a non-zero status;
// once the connection is open, every way out sends "close" first.
int Run();

}  // namespace app
