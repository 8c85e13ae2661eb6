#pragma once
namespace app_main {
int Run();
}
