// Every configuration reader, and the reader of mpd.conf's music directory, on any text: the
// first byte picks the reader. None may crash or hang; a refusal is an ordinary result.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/config.h"
#include "config/parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
  namespace parse = config::parse;
  switch (data[0] % 8) {
    case 0:
      (void)parse::Json(content);
      break;
    case 1:
      (void)parse::Toml(content);
      break;
    case 2:
      (void)parse::Yaml(content);
      break;
    case 3:
      (void)parse::Ini(content);
      break;
    case 4:
      (void)parse::Properties(content);
      break;
    case 5:
      (void)parse::Dotenv(content);
      break;
    case 6:
      (void)parse::Hcl(content);
      break;
    default:
      (void)config::MusicDirectoryFromConf(content, "/home/user");
      (void)config::OutputBufferFromConf(content);
      break;
  }
  return 0;
}
