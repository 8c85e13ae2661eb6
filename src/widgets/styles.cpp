#include "widgets/styles.h"

namespace widgets {

// Constant-initialised, so it holds the defaults before any constructor runs.
constinit Theme Styles = kDefaultTheme;

}  // namespace widgets
