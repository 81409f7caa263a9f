// PNG and PDF figures: the SVG document the program writes, rendered by librsvg onto
// a cairo surface, so that all three formats show the same figure. Built only where
// librsvg and cairo are installed (the "figures" group of tools/setup.sh); elsewhere
// these formats are not offered.
//
// librsvg brings some forty shared libraries with it (cairo, pango, fontconfig, glib,
// X11 ...). Linked into the program they were loaded at every start, 5 ms of CPU
// before the first screen, paid by every script that starts ZAN once per curve. So
// librsvg is opened by its system name only when the first PNG or PDF figure is drawn,
// and the few functions used here are taken from it; the headers give their types.
#include <cstdio>
#include <string>

#include "plot/svg_figure.h"

#ifdef ZAN_HAVE_RSVG
#include <cairo-pdf.h>
#include <cairo.h>
#include <dlfcn.h>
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

// The functions of librsvg, cairo and glib the figures use, taken from librsvg as it is
// opened (cairo, glib and gobject are libraries it loads itself).
struct FigureLibrary {
  bool loaded = false;
  decltype(&rsvg_handle_new_from_data) handle_new_from_data = nullptr;
  decltype(&rsvg_handle_render_document) handle_render_document = nullptr;
  decltype(&g_error_free) error_free = nullptr;
  decltype(&g_object_unref) object_unref = nullptr;
  decltype(&cairo_pdf_surface_create_for_stream) pdf_surface_create_for_stream = nullptr;
  decltype(&cairo_image_surface_create) image_surface_create = nullptr;
  decltype(&cairo_surface_write_to_png_stream) surface_write_to_png_stream = nullptr;
  decltype(&cairo_surface_finish) surface_finish = nullptr;
  decltype(&cairo_surface_status) surface_status = nullptr;
  decltype(&cairo_surface_destroy) surface_destroy = nullptr;
  decltype(&cairo_create) create = nullptr;
  decltype(&cairo_status) status = nullptr;
  decltype(&cairo_destroy) destroy = nullptr;
};

template <typename F>
bool take(void* library, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(library, name));
  return f != nullptr;
}

FigureLibrary open_figure_library() {
  FigureLibrary l;
  // The library's system name (its soname), looked for where the system looks for
  // libraries; it stays open for the life of the process, as its caches do.
  void* rsvg = dlopen(ZAN_RSVG_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (rsvg == nullptr) return l;
  l.loaded = take(rsvg, "rsvg_handle_new_from_data", l.handle_new_from_data) &&
             take(rsvg, "rsvg_handle_render_document", l.handle_render_document) &&
             take(rsvg, "g_error_free", l.error_free) && take(rsvg, "g_object_unref", l.object_unref) &&
             take(rsvg, "cairo_pdf_surface_create_for_stream", l.pdf_surface_create_for_stream) &&
             take(rsvg, "cairo_image_surface_create", l.image_surface_create) &&
             take(rsvg, "cairo_surface_write_to_png_stream", l.surface_write_to_png_stream) &&
             take(rsvg, "cairo_surface_finish", l.surface_finish) &&
             take(rsvg, "cairo_surface_status", l.surface_status) &&
             take(rsvg, "cairo_surface_destroy", l.surface_destroy) && take(rsvg, "cairo_create", l.create) &&
             take(rsvg, "cairo_status", l.status) && take(rsvg, "cairo_destroy", l.destroy);
  return l;
}

// Opened once, by the first thread that asks (a static's initialisation is ordered).
const FigureLibrary& figure_library() {
  static const FigureLibrary library = open_figure_library();
  return library;
}

// The page in user units (px, 96 per inch) and the PNG's pixels per unit.
constexpr double kPageWidth = 640, kPageHeight = 500;
constexpr double kPngScale = 2;
// PDF pages are measured in points (72 per inch).
constexpr double kPointsPerPx = 72.0 / 96.0;

cairo_status_t write_to(void* closure, const unsigned char* data, unsigned int length) {
  std::FILE* out = static_cast<std::FILE*>(closure);
  return std::fwrite(data, 1, length, out) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

bool draw(const FigureLibrary& l, RsvgHandle* svg, cairo_t* cr, double scale) {
  RsvgRectangle viewport = {0, 0, kPageWidth * scale, kPageHeight * scale};
  GError* error = nullptr;
  const bool ok = l.handle_render_document(svg, cr, &viewport, &error) != 0;
  if (error != nullptr) l.error_free(error);
  return ok && l.status(cr) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool figure_format_available(FigureFormat f) { return f == FigureFormat::Svg || figure_library().loaded; }

bool render_figure(const std::string& text, FigureFormat format, std::FILE* out) {
  const FigureLibrary& l = figure_library();
  if (!l.loaded) return false;
  GError* error = nullptr;
  RsvgHandle* svg = l.handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error);
  if (svg == nullptr) {
    if (error != nullptr) l.error_free(error);
    return false;
  }
  bool ok = false;
  if (format == FigureFormat::Pdf) {
    cairo_surface_t* page =
        l.pdf_surface_create_for_stream(write_to, out, kPageWidth * kPointsPerPx, kPageHeight * kPointsPerPx);
    cairo_t* cr = l.create(page);
    ok = draw(l, svg, cr, kPointsPerPx);
    l.destroy(cr);
    l.surface_finish(page);  // the PDF is written here
    ok = ok && l.surface_status(page) == CAIRO_STATUS_SUCCESS;
    l.surface_destroy(page);
  } else if (format == FigureFormat::Png) {
    cairo_surface_t* image = l.image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kPageWidth * kPngScale),
                                                    static_cast<int>(kPageHeight * kPngScale));
    cairo_t* cr = l.create(image);
    ok = draw(l, svg, cr, kPngScale);
    l.destroy(cr);
    ok = ok && l.surface_write_to_png_stream(image, write_to, out) == CAIRO_STATUS_SUCCESS;
    l.surface_destroy(image);
  }
  l.object_unref(svg);
  return ok;
}

#else

bool figure_format_available(FigureFormat f) { return f == FigureFormat::Svg; }

bool render_figure(const std::string&, FigureFormat, std::FILE*) { return false; }

#endif

}  // namespace zan
