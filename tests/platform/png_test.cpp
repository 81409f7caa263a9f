/*
 * Draws on the Graphics screen, gets a PNG written from it, decodes the file with libpng and
 * compares it pixel by pixel with what get_pixel returns. Snapshots come either from calling
 * write_png_snapshot directly or from console.read_key() once set_snapshot_dir has named a
 * directory. The comparison reads the live screen, so it has to run before anything more is drawn.
 * The failure tests block the target path with a directory or leave its parent out.
 */
#include "platform/png_snapshot.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/fatal_error.h"
#include "platform/platform.h"
#include "platform/test_presenter.h"
#include "tests/fatal_expect.h"

namespace zan {
namespace {

namespace fs = std::filesystem;

// The VGA colours as 0xRRGGBB, by colour number.
constexpr uint32_t kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                               0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

struct Image {
  bool ok = false;
  unsigned width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// Reads any PNG back as 8-bit RGB with libpng's own decoder.
Image read_png(const std::string& path) {
  Image im;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return im;
  // Set before PNG_IMAGE_SIZE, which takes the bytes per pixel from the format: 640 x 480 x 3 =
  // 921600 here.
  png.format = PNG_FORMAT_RGB;
  im.width = png.width;
  im.height = png.height;
  im.rgb.resize(PNG_IMAGE_SIZE(png));
  // Row stride 0 means rows packed without padding, which the index 3 * (y * 640 + x) in
  // expect_equal_to_screen relies on.
  im.ok = png_image_finish_read(&png, nullptr, im.rgb.data(), 0, nullptr) != 0;
  return im;
}

class PngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart. Tests in one process share the path, so TearDown
    // must empty it: some tests count its entries.
    dir = fs::temp_directory_path() / ("zan_png_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    platform.attach(&keys);
    g.init();
  }
  void TearDown() override { fs::remove_all(dir); }

  // A screen with every colour, lines, a bar and text.
  void draw() {
    for (int c = 0; c < 16; ++c) {
      g.set_fill_style(FillPattern::Solid, c);
      // Both ends are included: colour 15 fills columns 600 to 639.
      g.bar(40 * c, 0, 40 * c + 39, 29);
    }
    g.set_color(14);
    g.line(0, 479, 639, 40);
    g.set_color(12);
    g.out_text_xy(100, 200, "I x 10-6 (A)");
    // The bottom right corner, so a lost last row or column shows up.
    g.put_pixel(639, 479, 9);
  }

  void expect_equal_to_screen(const std::string& path) {
    Image im = read_png(path);
    ASSERT_TRUE(im.ok) << path;
    ASSERT_EQ(im.width, 640u);
    ASSERT_EQ(im.height, 480u);
    // Mismatches are counted, so a bad image gives one failure and not up to 307200.
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        const uint8_t* p = &im.rgb[3 * (y * 640 + x)];
        const uint32_t rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        wrong += rgb != kVga[g.get_pixel(x, y)];
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  fs::path dir;
  Platform platform;
  TestPresenter keys;
  Graphics& g = platform.graphics;
};

TEST_F(PngTest, SnapshotHoldsTheScreenInTheVgaColours) {
  draw();
  const std::string path = (dir / "shot.png").string();
  ASSERT_TRUE(write_png_snapshot(g, path));
  expect_equal_to_screen(path);
  // Written again over the old file; the temporary file is gone.
  g.set_bk_color(1);
  // The drawing is gone from the screen now, so a file left from the first write would not match.
  g.clear_device();
  ASSERT_TRUE(write_png_snapshot(g, path));
  expect_equal_to_screen(path);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(PngTest, UnwritablePlaceFailsAndKeepsTheOldFile) {
  EXPECT_FALSE(write_png_snapshot(g, (dir / "missing" / "shot.png").string()));
  // A directory in the way of the target: the rename fails and nothing is left behind.
  fs::create_directories(dir / "taken.png" / "x");
  EXPECT_FALSE(write_png_snapshot(g, (dir / "taken.png").string()));
  // The one entry is taken.png, so this also shows that "missing" was not created.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(PngTest, AWaitForAKeyInGraphicsWritesNumberedSnapshots) {
  platform.console.set_snapshot_dir(dir.string());
  draw();
  keys.keys("abc");
  platform.console.read_key();
  g.set_color(2);
  g.line(0, 0, 639, 479);
  platform.console.read_key();
  EXPECT_TRUE(fs::exists(dir / "screen-0001.png"));
  // Only the second file can be compared: the screen has gained a line since the first.
  expect_equal_to_screen((dir / "screen-0002.png").string());
  g.leave();  // the text console: no snapshot
  platform.console.read_key();
  EXPECT_FALSE(fs::exists(dir / "screen-0003.png"));
}

TEST_F(PngTest, ASnapshotThatCannotBeWrittenEndsTheProgram) {
  platform.console.set_snapshot_dir(dir.string());
  draw();
  // Two keys, so that the second read_key cannot fail for want of input.
  keys.keys("ab");
  platform.console.read_key();
  fs::create_directories(dir / "screen-0002.png" / "x");  // in the way of the next one
  const test::Fatal lost = test::fatal_of([&] { platform.console.read_key(); });
  EXPECT_TRUE(lost.thrown) << "the lost snapshot went unnoticed";
  EXPECT_EQ(lost.message, "Unable to write [" + (dir / "screen-0002.png").string() + "].");
  EXPECT_EQ(lost.status, kExitUnwritten);
}

}  // namespace
}  // namespace zan
