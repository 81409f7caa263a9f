// Writes the seed corpora of the fuzz targets with the program's own writers:
//
//   fuzz_seeds EXAMPLES_DIR OUT_DIR
//
// For every example mechanism: the mechanism file as the program saves it, and the
// simulated curve as a simulation file, an ASCII curve file, a best-fit file and an
// M270 data file (the simulation file's header under an M270 title, with binary
// blocks and as text rows). The screen targets get a few typical sessions of keys.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/fatal_error.h"
#include "engine/simulation.h"
#include "files/curve_file.h"
#include "files/fit_file.h"
#include "files/mechanism_file.h"
#include "fuzz/fuzz_input.h"

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_all(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// The simulation file's header and blocks under the M270 title line.
std::string as_m270(const std::string& sim) {
  size_t header = sim.find("\r\n");
  if (header != std::string::npos) header = sim.find("\r\n", header + 2);
  if (header == std::string::npos) return {};
  return "PN  Model 270 Electrochemical Analysis\r\n" + sim.substr(header + 2);
}

// The same M270 file with its data as text rows "current potential time".
std::string as_m270_rows(const std::string& m270, const zan::Model& m) {
  std::string text = m270;
  const size_t dat = text.find("DAT BINARY");
  const size_t end = text.find("END\r\n");
  if (dat == std::string::npos || end == std::string::npos) return {};
  text.replace(dat, 10, "DAT ASCII");
  text.resize(text.find("END\r\n") + 5);
  text += "\x1a";
  char row[80];
  for (int i = 0; i < m.par.NP && i <= zan::MAX_POINTS; ++i) {
    std::snprintf(row, sizeof row, "%E %.3f %G\r\n", m.curves.isim[i], m.curves.epot[i] / 1000.0, i * m.par.ST);
    text += row;
  }
  return text;
}

void seed_from_example(const fs::path& mec, const fs::path& out) {
  const std::string stem = mec.stem().string();
  zan::fuzz::FreshModel m;
  m->mode = zan::FileKind::Mechanism;
  try {
    zan::get_mechanism(*m, mec.string());
    write_all(out / "mechanism" / (stem + ".mec"), read_all(mec));
    write_all(out / "engine" / (stem + ".mec"), read_all(mec));
    zan::put_mechanism(*m, (out / "mechanism" / (stem + "_saved.mec")).string());

    zan::SimState state;
    auto copy = std::make_unique<zan::Mechanism>(m->mech);
    zan::SimRun run = zan::make_sim_run(*m, state, copy.get(), nullptr, zan::LargeGrid::Accept);
    run.live_points = true;  // as simulation mode runs it
    zan::do_simul(run);
    m->curves.nexp = m->par.NP;
    for (int i = 0; i < m->par.NP && i <= zan::MAX_POINTS; ++i) m->curves.iexp[i] = m->curves.isim[i];
    m->ranges.nranges = 1;
    m->ranges.lo[0] = 0;
    m->ranges.hi[0] = static_cast<int16_t>(m->par.NP - 1);

    const fs::path sim = out / "sim" / (stem + ".sim");
    zan::put_curve(*m, sim.string());
    zan::put_curve(*m, (out / "prn" / (stem + ".prn")).string());
    zan::put_fit(*m, (out / "fit" / (stem + ".fit")).string());
    const std::string m270 = as_m270(read_all(sim));
    write_all(out / "m270" / (stem + ".dat"), m270);
    write_all(out / "m270" / (stem + "_rows.dat"), as_m270_rows(m270, *m));
  } catch (const zan::FatalError& e) {
    std::fprintf(stderr, "fuzz_seeds: %s: %s\n", mec.string().c_str(), e.what());
  }
}

// Typical sessions at the two command lines, with Enter as CR.
const char* const kParameterSessions[] = {
    "SR 0.1\rSI 1\rAM 0\rRUN\r",
    "SWV\rFR 25\rPH 25\rRUN\r",
    "CA\rE1 -1\rT1 1\rE2 0\rT2 0.5\rRUN\r",
    "SDC\rWE D\rMF 1\rST 500\rRUN\r",
    "IR D\rRU 100\rDL 20\rTE 50\rNC 3\rSC 2\rRUN\r",
    "CP -0.2\rCT 1\rET 2\rV2 0.5\rVD 1\rNI 64\rAP E\rRUN\r",
    "zz\r\x1b[Dex\rNP 5\r x\rRUN\r",
};

const char* const kFitSessions[] = {
    "o e 1 -0.45\ro ke 1 0.5\rsf 1\rex\r",
    "e 1 -0.4\ra 1 0.3\rn 1 2\rd 1 2e-5\rc 1 2\rsa\r",
    "r 1\r\x1b[C\x1b[C\x1b[1;5D\x1b[2~\x1b[3~\x1b\rex\r",
    "o kf 1 10\ro kb 1 1\ro d 2 1e-5\rsf 0\rex\r",
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seeds EXAMPLES_DIR OUT_DIR\n");
    return 2;
  }
  const fs::path examples = argv[1];
  const fs::path out = argv[2];
  for (const char* kind : {"mechanism", "engine", "sim", "prn", "fit", "m270", "parameter_line", "fit_command"}) {
    fs::create_directories(out / kind);
  }
  for (const auto& entry : fs::directory_iterator(examples)) {
    if (entry.path().extension() == ".mec") seed_from_example(entry.path(), out);
  }
  int n = 0;
  for (const char* keys : kParameterSessions) {
    write_all(out / "parameter_line" / ("session" + std::to_string(++n)), keys);
  }
  n = 0;
  for (const char* keys : kFitSessions) {
    write_all(out / "fit_command" / ("session" + std::to_string(++n)), keys);
  }
  return 0;
}
