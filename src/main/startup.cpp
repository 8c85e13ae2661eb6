#include "main/startup.h"
namespace app_main { int Run() { return 0; } }
