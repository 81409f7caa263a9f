// The PalmSens session reader (its JSON reader first) alone, whatever the content says.
#include "fuzz/import_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zan::fuzz::import_with(
      data, size, [](const zan::Lines&, const std::string& text) { return zan::read_pssession(text, "fuzz", 0); });
}
