// A reader target: the fuzzed bytes as one file of the reader's kind. The reader
// either loads the file within its arrays or refuses it through fatal_error; every
// other outcome (a sanitizer report, a crash, a count past an array) is a finding.
#pragma once

#include "base/fatal_error.h"
#include "fuzz/fuzz_input.h"

namespace zan::fuzz {

template <typename Read>
int read_one_file(const uint8_t* data, size_t size, const char* ext, Read read) {
  const std::string path = input_file(data, size, ext);
  FreshModel m;
  try {
    read(*m, path);
  } catch (const FatalError&) {
    return 0;
  }
  check_counts(*m);
  return 0;
}

}  // namespace zan::fuzz
