// A snapshot is an 8-bit palette PNG of 640 x 480 pixels: each pixel is its colour
// number 0..15 and the palette holds the sixteen colours of the VGA text and graphics
// modes, so a viewer shows the plot as the old screen did.

#include "platform/png_snapshot.h"

#include <png.h>

#include <csetjmp>

#include "files/atomic_file.h"
#include "platform/graphics.h"

namespace zan {

namespace {

constexpr png_color kVgaPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// libpng reports errors by longjmp to the setjmp below; this function therefore holds
// no object with a destructor, and the caller owns the file.
bool write_png(std::FILE* f, const uint8_t* pixels) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, Graphics::kWidth, Graphics::kHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, kVgaPalette, 16);
  png_write_info(png, info);
  for (int y = 0; y < Graphics::kHeight; ++y) png_write_row(png, pixels + y * Graphics::kWidth);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool write_png_snapshot(const Graphics& g, const std::string& path) {
  AtomicFile file;
  if (!file.open(path)) return false;
  if (!write_png(file.file(), g.pixels())) return false;  // the temporary file goes
  return file.commit();
}

}  // namespace zan
