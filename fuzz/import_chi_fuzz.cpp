// The CH Instruments reader alone, whatever the content says.
#include "fuzz/import_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zan::fuzz::import_with(
      data, size, [](const zan::Lines& lines, const std::string&) { return zan::read_chi(lines, "fuzz"); });
}
