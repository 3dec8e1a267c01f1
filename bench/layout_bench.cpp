// Reading panel layout files: time in proportion to the file's size, for many controls and for many
// properties of one control (the checks of ids and names given twice were once a scan a line).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "panel/layout_file.h"

namespace {

constexpr int layout_count = 50000;

std::string manyControls() {
  std::string text;
  for (int i = 0; i < layout_count; ++i)
    text += "control c" + std::to_string(i) + " v=1\n"; // about 0.9 MB in all
  return text;
}

std::string manyProperties() {
  std::string text = "control 1";
  for (int i = 0; i < layout_count; ++i)
    text += " p" + std::to_string(i) + "=" + std::to_string(i); // about 0.6 MB in all
  return text + "\n";
}

void parseLayoutText(benchmark::State &state, const std::string &text) {
  std::vector<vorn_host::control> controls;
  std::string error;
  for (auto _ : state) {
    if (!vorn_host::parseLayout(text, "bench.vorn_ui", controls, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(controls.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}

void layoutControls(benchmark::State &state) { parseLayoutText(state, manyControls()); }
void layoutProperties(benchmark::State &state) { parseLayoutText(state, manyProperties()); }

BENCHMARK(layoutControls)->Name("layout/50000_controls")->Unit(benchmark::kMillisecond);
BENCHMARK(layoutProperties)->Name("layout/50000_properties")->Unit(benchmark::kMillisecond);

} // namespace
