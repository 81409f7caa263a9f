// Simulation files: header and two binary blocks.
#include "files/curve_file.h"
#include "fuzz/reader_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zan::fuzz::read_one_file(data, size, ".sim", [](zan::Model& m, const std::string& p) {
    m.mode = zan::FileKind::Sim;
    zan::get_sim(m, p);
  });
}
