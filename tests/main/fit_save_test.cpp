// The save questions after a fit, driven through the test presenter: the simulation
// file proposed is a new one beside the measurement (revers-fit.sim), never the
// measured curve's own file, and overwriting that file takes a confirmation that names
// it as the measurement. Every save says what it wrote.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "app/app.h"
#include "base/fatal_error.h"
#include "main/main_flow.h"
#include "tests/setup/setup_fixture.h"

namespace zan {
namespace {

std::string bytes_of(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FitSave : public testing::Test {
 protected:
  void SetUp() override {
    old_dir = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() / ("zan_fitsave_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(std::filesystem::path(ZAN_SOURCE_DIR) / "examples" / "revers.mec",
                               dir / "revers.mec");
    std::filesystem::current_path(dir);
    // The measurement: revers.mec simulated and saved as revers.sim.
    session("revers.mec", "ex\nRUN\n Y N");
    measured = bytes_of(dir / "revers.sim");
    ASSERT_FALSE(measured.empty());
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
  }

  /// One run of the program on the start-up name with the keys, on a fresh App; the
  /// console's rows are kept in screen.
  void session(const std::string& name, const std::string& typed) {
    auto platform = std::make_unique<Platform>();
    TestPresenter keys;
    platform->attach(&keys);
    auto app = std::make_unique<App>(*platform);
    keys.keys(typed);
    EXPECT_EQ(main_flow(*app, true, name), 0);
    EXPECT_EQ(keys.keys_left(), 0u);
    screen.clear();
    for (int r = 1; r <= Console::kRows; ++r) screen += platform->console.row_text(r) + "\n";
  }

  /// Load the companion, fit E of couple 1 from -0.45 V for 3 cycles without a log,
  /// then the answers to the save questions.
  void fit_and_answer(const std::string& answers) {
    session("revers.sim", "Yo e 1 -0.45\nex\nRUN\nN3\n" + answers);
  }

  bool shown(const std::string& pattern) const { return std::regex_search(screen, std::regex(pattern)); }

  std::filesystem::path old_dir, dir;
  std::string measured, screen;
};

TEST_F(FitSave, YesSavesTheFitBesideTheMeasurementAndSaysWhatItWrote) {
  fit_and_answer("YN");
  EXPECT_EQ(bytes_of(dir / "revers.sim"), measured);
  ASSERT_TRUE(std::filesystem::exists(dir / "revers-fit.sim"));
  const auto size = std::filesystem::file_size(dir / "revers-fit.sim");
  EXPECT_TRUE(
      shown("Saved \\[revers-fit\\.sim\\]: simulation file, 1001 points, " + std::to_string(size) + " bytes\\."))
      << screen;
  EXPECT_FALSE(shown("exists")) << screen;
}

TEST_F(FitSave, TheMeasuredFileNamedAgainIsKeptUnlessConfirmedAsSuch) {
  std::filesystem::copy_file(dir / "revers.sim", dir / "revers-fit.sim");
  // revers-fit.sim exists: change the name to revers (the measurement), say Y to
  // overwrite it, then N at the question that names it the measured curve, and
  // give another name.
  fit_and_answer("YCrevers\nYNother\nN");
  EXPECT_TRUE(shown("File \\[revers\\.sim\\] exists\\.")) << screen;
  EXPECT_TRUE(shown("\\[revers\\.sim\\] is the measured curve being fitted\\.")) << screen;
  EXPECT_TRUE(shown("Do you want to replace the measurement with the simulation \\(Y/N\\)\\? N")) << screen;
  EXPECT_EQ(bytes_of(dir / "revers.sim"), measured);
  EXPECT_TRUE(std::filesystem::exists(dir / "other.sim"));
  EXPECT_TRUE(shown("Saved \\[other\\.sim\\]: simulation file, 1001 points, ")) << screen;
}

TEST_F(FitSave, TheMeasurementIsReplacedOnlyAfterItsOwnConfirmation) {
  std::filesystem::copy_file(dir / "revers.sim", dir / "revers-fit.sim");
  fit_and_answer("YCrevers\nYYY");
  EXPECT_NE(bytes_of(dir / "revers.sim"), measured);  // the fitted curve now
  EXPECT_TRUE(shown("Saved \\[revers\\.sim\\]: simulation file, 1001 points, ")) << screen;
  // The fit file follows, and says so too.
  EXPECT_TRUE(shown("Saved \\[revers\\.fit\\]: best-fit file, 1 parameter, 1001 points, 19800 bytes\\."))
      << screen;
}

}  // namespace
}  // namespace zan
