// PNG and PDF figures: the SVG document the program writes, rendered by librsvg onto
// a cairo surface, so that all three formats show the same figure. Built only where
// librsvg and cairo are installed (the "figures" group of tools/setup.sh); elsewhere
// these formats are not offered.
#include <cstdio>
#include <string>

#include "plot/svg_figure.h"

#ifdef ZAN_HAVE_RSVG
#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>
#endif

#ifdef ZAN_HAVE_RSVG
// fontconfig, glib, pango and librsvg keep caches and type records for the life of
// the process and never free them; LeakSanitizer (the sanitizer build) would take
// them for leaks of ours at every exit. Only stacks through those libraries are let
// pass.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libgio-2.0.so\n"
         "leak:libpango\n"
         "leak:libharfbuzz.so\n"
         "leak:librsvg-2.so\n"
         "leak:libcairo.so\n";
}

// pango starts fontconfig on a thread of its own, and the two libraries order their
// work by atomics and futexes that ThreadSanitizer does not see in uninstrumented
// code, so it reports races inside them at every PNG or PDF figure. Only stacks
// through those libraries are let pass; a race in our own code still fails the run.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libfontconfig.so\n"
         "race:libfontconfig.so\n"
         "race:libglib-2.0.so\n"
         "race:libgobject-2.0.so\n"
         "race:libpango\n"
         "race:libharfbuzz.so\n"
         "race:librsvg-2.so\n"
         "race:libcairo.so\n";
}
#endif

namespace zan {

#ifdef ZAN_HAVE_RSVG

namespace {

// The page in user units (px, 96 per inch) and the PNG's pixels per unit.
constexpr double kPageWidth = 640, kPageHeight = 500;
constexpr double kPngScale = 2;
// PDF pages are measured in points (72 per inch).
constexpr double kPointsPerPx = 72.0 / 96.0;

cairo_status_t write_to(void* closure, const unsigned char* data, unsigned int length) {
  std::FILE* out = static_cast<std::FILE*>(closure);
  return std::fwrite(data, 1, length, out) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

bool draw(RsvgHandle* svg, cairo_t* cr, double scale) {
  RsvgRectangle viewport = {0, 0, kPageWidth * scale, kPageHeight * scale};
  GError* error = nullptr;
  const bool ok = rsvg_handle_render_document(svg, cr, &viewport, &error) != 0;
  if (error != nullptr) g_error_free(error);
  return ok && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool figure_format_available(FigureFormat) { return true; }

bool render_figure(const std::string& text, FigureFormat format, std::FILE* out) {
  GError* error = nullptr;
  RsvgHandle* svg = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error);
  if (svg == nullptr) {
    if (error != nullptr) g_error_free(error);
    return false;
  }
  bool ok = false;
  if (format == FigureFormat::Pdf) {
    cairo_surface_t* page =
        cairo_pdf_surface_create_for_stream(write_to, out, kPageWidth * kPointsPerPx, kPageHeight * kPointsPerPx);
    cairo_t* cr = cairo_create(page);
    ok = draw(svg, cr, kPointsPerPx);
    cairo_destroy(cr);
    cairo_surface_finish(page);  // the PDF is written here
    ok = ok && cairo_surface_status(page) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(page);
  } else if (format == FigureFormat::Png) {
    cairo_surface_t* image = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(kPageWidth * kPngScale), static_cast<int>(kPageHeight * kPngScale));
    cairo_t* cr = cairo_create(image);
    ok = draw(svg, cr, kPngScale);
    cairo_destroy(cr);
    ok = ok && cairo_surface_write_to_png_stream(image, write_to, out) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(image);
  }
  g_object_unref(svg);
  return ok;
}

#else

bool figure_format_available(FigureFormat f) { return f == FigureFormat::Svg; }

bool render_figure(const std::string&, FigureFormat, std::FILE*) { return false; }

#endif

}  // namespace zan
