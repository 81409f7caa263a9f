// Mechanism files, with and without an Analysis section.
#include "files/mechanism_file.h"
#include "fuzz/reader_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zan::fuzz::read_one_file(data, size, ".mec", [](zan::Model& m, const std::string& p) {
    m.mode = zan::FileKind::Mechanism;  // the mode in which Analysis entries are read
    const int16_t entries = zan::get_mechanism(m, p);
    if (entries < 0 || entries > zan::MAX_ANALYSIS) std::abort();
  });
}
