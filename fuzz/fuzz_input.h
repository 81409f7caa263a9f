// What every fuzz target shares: the fuzzed bytes as a file of the reader's kind, and
// a model with a profile area, as the program holds them.
#pragma once

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "model/model.h"

namespace zan::fuzz {

/// Writes the bytes to a scratch file of this process named input<ext> (the readers
/// pick their format by the name, so the extension matters) and returns its path.
/// The scratch folder lives under TMPDIR and is reused for every input.
inline std::string input_file(const uint8_t* data, size_t size, const char* ext) {
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zan_fuzz_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  const std::string path = dir + "/input" + ext;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  if (std::fclose(f) != 0) std::abort();
  return path;
}

/// A model as the program starts it.
struct FreshModel {
  std::unique_ptr<Model> model = std::make_unique<Model>();
  Model& operator*() { return *model; }
  Model* operator->() { return model.get(); }
};

/// Every count a reader stores must lie within its array: anything else is a finding.
inline void check_counts(const Model& m) {
  const bool ok = m.curves.nexp >= 0 && m.curves.nexp <= MAX_POINTS + 1 && m.opt.count >= 0 &&
                  m.opt.count <= MAX_PARAMS && m.ranges.nranges >= 0 && m.ranges.nranges <= MAX_RANGES &&
                  m.mech.nspecies >= 0 && m.mech.nspecies <= MAX_SPECIES && m.mech.nredox >= 0 &&
                  m.mech.nredox <= MAX_REDOX && m.mech.nchem >= 0 && m.mech.nchem <= MAX_CHEM;
  if (!ok) std::abort();
}

}  // namespace zan::fuzz
