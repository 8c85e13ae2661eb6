#include "main/startup.h"

int main() { return app_main::Run(); }
