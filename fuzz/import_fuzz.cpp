// Instrument exports of every format, told by content.
#include "fuzz/import_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    zan::fuzz::check_import(
        zan::parse_measured(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz"));
  } catch (const zan::FatalError&) {
  }
  return 0;
}
