/*
 * Turns an instrument export into an experiment with a resampled curve and, when an output name is
 * given, writes that as a curve file. run_import sets the order: import_file reads, infers and
 * prints, then model_of_import wraps the result for put_curve. A null out silences the printing
 * and changes nothing else.
 */
#include "import/import_command.h"

#include <filesystem>
#include <system_error>

#include "files/curve_file.h"
#include "import/read_measured.h"

namespace zan {

ImportedCurve import_file(const std::string& path, const ImportOptions& options, const ExperimentParameters& base,
                          std::FILE* out) {
  const MeasuredCurve curve = read_measured(path, options.measurement);
  ImportedCurve imported = import_curve(curve, options, base, path);
  if (out) {
    std::fprintf(out, "%s data file [%s]: %zu rows, %s.\n", format_name(curve.format), path.c_str(), curve.rows(),
                 imported.cycles_text.c_str());
    for (const std::string& line : imported.report) std::fprintf(out, "  %s\n", line.c_str());
  }
  return imported;
}

std::unique_ptr<Model> model_of_import(const ImportedCurve& imported) {
  auto m = std::make_unique<Model>();
  m->par = imported.par;
  apply_import(imported, m->par, m->curves);
  // apply_import fills only the experimental currents, so they are copied to the simulated ones
  // here; it has already capped nexp at MAX_POINTS.
  for (int i = 0; i < m->curves.nexp; ++i) m->curves.isim[i] = m->curves.iexp[i];
  return m;
}

int run_import(const ImportCommand& command, std::FILE* out) {
  const ExperimentParameters defaults;
  const ImportedCurve imported = import_file(command.data, command.options, defaults, out);
  if (!command.output.empty()) {
    std::unique_ptr<Model> m = model_of_import(imported);
    put_curve(*m, command.output);
    std::error_code ec;
    // Asked after put_curve so that the new file is measured; a failure lands in ec and prints as
    // 0 bytes.
    const auto bytes = std::filesystem::file_size(command.output, ec);
    if (out) {
      std::fprintf(out, "Written [%s]: %d points, %llu bytes.\n", command.output.c_str(), m->curves.nexp,
                   ec ? 0ull : static_cast<unsigned long long>(bytes));
    }
  }
  return 0;
}

}  // namespace zan
