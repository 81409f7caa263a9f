// zan --import DATA [--cycle N] [--invert-current] [-o NAME.sim|NAME.prn]: reads an
// instrument export, prints the experiment found and, with -o, writes the resampled
// curve as a simulation or ASCII curve file.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "import/import_curve.h"
#include "model/model.h"

namespace zan {

struct ImportCommand {
  std::string data;    // the export to read
  std::string output;  // "" or a name ending in ".sim" or ".prn"
  ImportOptions options;
};

/// Reads the export, infers its experiment on the given settings and resamples it;
/// the programme found goes to out (lines ending in "\n"). Refusals end through
/// fatal_error.
ImportedCurve import_file(const std::string& path, const ImportOptions& options, const ExperimentParameters& base,
                          std::FILE* out);

/// The whole command on default settings: 0 on success; a refusal is thrown as
/// FatalError for the caller to print.
int run_import(const ImportCommand& command, std::FILE* out);

/// A model whose simulated curve is the imported one, ready for put_curve.
std::unique_ptr<Model> model_of_import(const ImportedCurve& imported);

}  // namespace zan
