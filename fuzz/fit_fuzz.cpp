// Best-fit files: the title line and the fixed-size fit-state block.
#include "files/fit_file.h"
#include "fuzz/reader_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zan::fuzz::read_one_file(data, size, ".fit", [](zan::Model& m, const std::string& p) {
    m.mode = zan::FileKind::Fit;
    zan::get_fit(m, p);
  });
}
