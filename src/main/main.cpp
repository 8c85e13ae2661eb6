#include "main/startup.h"

int main() {
  return app::Run();
}
