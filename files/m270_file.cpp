#include "files/m270_file.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/fatal_error.h"
#include "files/curve_data.h"
#include "files/file_access.h"
#include "files/mechanism_file.h"
#include "files/text_lines.h"
#include "model/programme_legs.h"

namespace zan {

namespace {

// The measured potential at a programme index must equal the expected one; an index
// past the measured points is a mismatch too.
void check_at(const Model& m, long index, int expect, const char* name) {
  if (index < 0 || index >= m.curves.nexp || m.curves.epot[index] != expect)
    fatal_error("Wrong %s value in M270 file.", name);
}

// The file's programme is moved onto its first measured potential; each vertex must
// then be the potential of the point that ends its leg.
void check_programme(Model& m) {
  ExperimentParameters& p = m.par;
  ProgrammeLegs legs = programme_legs(p);
  if (legs.count == 0) fatal_error("Invalid ncycle in %s\n", "get_m270");
  const int delta = m.curves.epot[0] - p.IP;
  for (int k = 0; k <= legs.count; ++k) legs.vertex[k] = static_cast<int16_t>(legs.vertex[k] + delta);
  store_vertices(legs, p);
  const int si = p.SI;
  long n = 0;
  for (int k = 1; k <= legs.count; ++k) {
    n += std::abs(legs.vertex[k - 1] - legs.vertex[k]) / si;
    if (k == legs.count && legs.count == 1 && p.technique == Technique::SWV) {
      // The pair of the last step: the mean of its two pulses.
      const long pair = 2 * n + 2;
      if (pair >= m.curves.nexp) fatal_error("Wrong %s value in M270 file.", "FP");
      if ((m.curves.epot[pair] + m.curves.epot[pair - 1]) / 2 != p.FP)
        fatal_error("Wrong %s value in M270 file.", "FP");
    } else {
      check_at(m, n, legs.vertex[k], k == legs.count ? "FP" : k == 1 ? "V1" : "V2");
    }
  }
}

}  // namespace

void get_m270(Model& m, const std::string& path) {
  std::FILE* f = open_for_reading(path);
  if (!f) fatal_error("Unable to read M270 file [%s].", path.c_str());
  FileCloser closer{f};

  std::string title;
  read_file_line(f, title);
  m.par.V1 = POTENTIAL_PASS;
  m.par.V2 = POTENTIAL_PASS;
  m.par.segments = 1;
  if (title.compare(0, 9, "PN  Model") != 0) {
    refuse_at_line("Wrong M270 file [%s].", path, 1, "the title PN  Model 270 was expected");
  }

  // The NP line sets the point count; a header without one keeps the count already
  // held (that of a companion fit file read before).
  int16_t nexp = m.curves.nexp;
  const char dat = get_header(f, m, nexp, path, "Wrong M270 file [%s].");
  // The arrays hold MAX_POINTS points; a file with more, or with none, is refused.
  if (nexp < 1 || nexp > MAX_POINTS) {
    const std::string message =
        "Wrong M270 file [" + path + "]. Its header's NP, a point count from 1 to 4000, was expected.";
    fatal_error("%s", message.c_str());
  }
  m.curves.nexp = nexp;
  std::fgetc(f);  // the byte after END
  const bool read = dat == 'B' ? read_binary_blocks(f, m.curves) : read_text_rows(f, m.curves);
  if (!read) {
    const std::string message = "Wrong M270 file [" + path +
                                "]. Its data were expected after the header: " + std::to_string(nexp) +
                                " points of a current in A and a potential in V.";
    fatal_error("%s", message.c_str());
  }
  if (m.par.technique == Technique::CA) return;
  // A scan increment of 0 mV describes no programme.
  if (m.par.SI <= 0) fatal_error("Wrong %s value in M270 file.", "SI");
  check_programme(m);
}

}  // namespace zan
