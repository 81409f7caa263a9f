// M270 data files: header, then binary blocks or text rows.
#include "files/m270_file.h"
#include "fuzz/reader_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zan::fuzz::read_one_file(data, size, ".dat", [](zan::Model& m, const std::string& p) {
    m.mode = zan::FileKind::M270;
    zan::get_m270(m, p);
  });
}
