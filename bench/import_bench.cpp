// Import of a 100,000-row instrument export, from the file to the resampled curve:
// read, decoded, parsed, the experiment inferred and the current resampled. A CV of
// 0 -> -1000 -> 0 mV in rows 0.02 mV apart, as a CSV and as a Gamry file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "import/import_curve.h"
#include "import/read_measured.h"
#include "tests/import/vendor_writer.h"

namespace zan {
namespace {

using import_fixtures::Row;

std::vector<Row> rows_100k() {
  std::vector<Row> rows;
  const int n = 50000;
  for (int i = 0; i <= n; ++i) rows.push_back({-1.0 * i / n, 1e-6 * std::exp(-i / 1e4), i * 2e-4});
  for (int i = n - 1; i > 0; --i) rows.push_back({-1.0 * i / n, -1e-6 * std::exp(-i / 1e4), (2 * n - i) * 2e-4});
  return rows;
}

void import_file(benchmark::State& bs, const std::string& name,
                 std::string (*write)(const std::vector<Row>&, const import_fixtures::Programme&)) {
  const std::vector<Row> rows = rows_100k();
  const std::string path = (std::filesystem::temp_directory_path() / ("zan_import_bench_" + name)).string();
  const std::string bytes = write(rows, {0, -1, 0, 0.1, 2e-5});
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    bs.SkipWithError("cannot write the export");
    return;
  }
  size_t points = 0;
  for (auto _ : bs) {
    const ImportedCurve im = import_curve(read_measured(path), {}, ExperimentParameters(), path);
    points = im.iexp.size();
    benchmark::DoNotOptimize(im.iexp.data());
  }
  std::remove(path.c_str());
  bs.counters["rows"] = static_cast<double>(rows.size());
  bs.counters["points"] = static_cast<double>(points);
  bs.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void BM_Import100kCsv(benchmark::State& bs) { import_file(bs, "csv.csv", import_fixtures::write_csv); }
BENCHMARK(BM_Import100kCsv)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Import100kGamry(benchmark::State& bs) { import_file(bs, "gamry.DTA", import_fixtures::write_gamry); }
BENCHMARK(BM_Import100kGamry)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace zan
