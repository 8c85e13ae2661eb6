#include "widgets/borders.h"

namespace widgets {

// Constant-initialised, so it holds the defaults before any constructor runs.
constinit BorderSet Borders = kDefaultBorders;

}  // namespace widgets
