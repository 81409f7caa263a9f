// A key pressed while a grid runs cuts the series of the entry being advanced, right
// after the row on the screen when the key came: with any number of threads, the
// rows and files are those of a one-thread run, and nothing computed ahead of the cut
// is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "app/app.h"
#include "files/mechanism_file.h"
#include "platform/platform.h"
#include "platform/test_presenter.h"
#include "tests/files/temp_dir.h"

namespace zan {
namespace {

// A user who presses a key once the screen shows a row beginning with `row`.
class KeyOnRow : public TestPresenter {
 public:
  KeyOnRow(const Console& con, std::string row) : con_(con), row_(std::move(row)) {
    keys("x");
    set_keys_waiting(true);
  }
  bool key_waiting() override {
    ++polls;
    if (keys_left() == 0) return false;
    for (int r = 1; r <= 25; ++r) {
      if (con_.row_text(r).rfind(row_, 0) == 0) return true;
    }
    return false;
  }

  int polls = 0;  // key_waiting() calls: the console is asked only by the committing thread

 private:
  const Console& con_;
  std::string row_;
};

struct Outputs {
  std::vector<std::string> rows;   // the report's table
  std::vector<std::string> files;  // l0000001.sim, ... in order, as long as they exist
  std::string report;
  int polls = 0;
  GridEnd end = GridEnd::Complete;
  size_t keys_left = 0;
};

Outputs run_grid(int jobs, const char* key_row = "  0.300  -500 ") {
  testing_files::TempDir tmp;
  const std::filesystem::path source = std::filesystem::path(ZAN_SOURCE_DIR) / "examples" / "analys.mec";
  std::string mec = testing_files::read_bytes(source.string());
  mec += "E 1 -500 -400 100\r\n";
  const std::string path = tmp.write("cut.mec", mec);

  auto platform = std::make_unique<Platform>();
  KeyOnRow keys(platform->console, key_row);
  platform->attach(&keys);
  auto app = std::make_unique<App>(*platform);
  app->model.mode = FileKind::Mechanism;
  const int16_t count = get_mechanism(app->model, path);
  EXPECT_EQ(count, 2);

  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(tmp.dir());
  GridOptions options;
  options.jobs = jobs;
  const GridEnd end = do_analysis(*app, count, options);
  std::filesystem::current_path(home);

  Outputs o;
  o.end = end;
  o.keys_left = keys.keys_left();
  o.polls = keys.polls;
  o.report = testing_files::read_bytes(tmp.path("logout"));
  const std::string start = "Starting Analyse mode...\r\n\r\n";
  for (size_t at = o.report.find(start) + start.size(); at < o.report.size();) {
    const size_t line_end = o.report.find("\r\n", at);
    o.rows.push_back(o.report.substr(at, 14));
    at = line_end + 2;
  }
  for (int n = 1;; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "l%07d.sim", n);
    if (!std::filesystem::exists(tmp.dir() / name)) break;
    o.files.push_back(testing_files::read_bytes(tmp.path(name)));
  }
  return o;
}

TEST(GridCut, AKeyCutsTheFastestSeriesWhereOneThreadWould) {
  const Outputs one = run_grid(1);
  EXPECT_EQ(one.keys_left, 0u);
  // SR runs 0.1, 0.2, 0.3 at E -500 mV; the key ends that series, and the next E
  // starts SR afresh.
  const std::vector<std::string> expected = {
      "     SR     E ", "------- ----- ", "  0.100  -500 ", "  0.200  -500 ", "  0.300  -500 ",
      "  0.100  -400 ", "  0.200  -400 ", "  0.300  -400 ", "  0.400  -400 ", "  0.500  -400 "};
  EXPECT_EQ(one.rows, expected);
  EXPECT_EQ(one.files.size(), 8u);
  // Eight rows of a grid of ten: the run says it was cut (the program's status 4).
  EXPECT_EQ(one.end, GridEnd::CutByKey);
  for (int jobs : {2, 4, 7}) {
    const Outputs many = run_grid(jobs);
    EXPECT_TRUE(many.report == one.report) << jobs;
    EXPECT_EQ(many.polls, one.polls) << jobs;
    EXPECT_EQ(many.end, GridEnd::CutByKey) << jobs;
    EXPECT_EQ(many.keys_left, 0u) << jobs;
    ASSERT_EQ(many.files.size(), one.files.size()) << jobs;
    for (size_t i = 0; i < one.files.size(); ++i) EXPECT_TRUE(many.files[i] == one.files[i]) << jobs << " " << i;
  }
}

TEST(GridCut, AGridNoKeyCutEndsComplete) {
  const Outputs whole = run_grid(3, "a row that never shows");
  EXPECT_EQ(whole.keys_left, 1u);  // never pressed
  EXPECT_EQ(whole.end, GridEnd::Complete);
  EXPECT_EQ(whole.files.size(), 10u);
  EXPECT_EQ(whole.rows.size(), 2u + 10u);
}

}  // namespace
}  // namespace zan
