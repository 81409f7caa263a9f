// ASCII curve files: a count, then text rows.
#include "files/curve_file.h"
#include "fuzz/reader_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zan::fuzz::read_one_file(data, size, ".prn", [](zan::Model& m, const std::string& p) {
    m.mode = zan::FileKind::Ascii;
    zan::get_ascii(m, p);
  });
}
