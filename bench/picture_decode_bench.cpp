// A cover's cost in time and memory: a 4000 x 4000 JPEG decoded and scaled for the image box
// (straight to its size, against decoding it whole and then scaling), and a 16384 x 16384
// PNG refused. Each reports the peak resident memory above the figure before it
// (peak_mib) and what stays resident after it, the scaled picture aside (kept_mib).

#include <benchmark/benchmark.h>
#include <stb/stb_image.h>

#include <fstream>
#include <string>

#include "render/image.h"
#include "support/picture_files.h"

namespace {

// A field of /proc/self/status in KiB.
double StatusMib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(field)) return std::stod(line.substr(line.find(':') + 1)) / 1024.0;
  return 0;
}

// Starts the peak of resident memory afresh at the current figure.
void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

template <typename Work>
void Measure(benchmark::State& state, Work work) {
  const double settled = StatusMib("VmRSS:");
  ResetPeak();
  {
    auto kept = work();
    benchmark::DoNotOptimize(kept);
    state.counters["kept_mib"] =
        StatusMib("VmRSS:") - settled - static_cast<double>(kept.size()) / (1 << 20);
  }
  state.counters["peak_mib"] = StatusMib("VmHWM:") - settled;
  for (auto _ : state) benchmark::DoNotOptimize(work());
}

const std::string& Jpeg() {
  static const std::string bytes = testsupport::SolidJpeg(4000, 4000, 220, 30, 40);
  return bytes;
}

void BM_Jpeg4000Scaled(benchmark::State& state) {
  (void)Jpeg();
  Measure(state,
          [] { return render::DecodeImage(Jpeg(), 150, 162, {}).value_or(render::Image{}).rgba; });
}

// The way before: decoded whole by stb_image, copied, then scaled.
void BM_Jpeg4000WholeThenScaled(benchmark::State& state) {
  (void)Jpeg();
  Measure(state, [] {
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(Jpeg().data()),
                              static_cast<int>(Jpeg().size()), &width, &height, &channels, 4);
    render::Image whole{width, height, {}};
    whole.rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(pixels);
    return render::Scale(whole, 150, 162).rgba;
  });
}

void BM_Png16384Refused(benchmark::State& state) {
  static const std::string bytes = testsupport::GreyPng(16384, 16384);
  Measure(state,
          [] { return render::DecodeImage(bytes, 150, 162, {}).value_or(render::Image{}).rgba; });
}

BENCHMARK(BM_Jpeg4000Scaled)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Jpeg4000WholeThenScaled)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Png16384Refused)->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
