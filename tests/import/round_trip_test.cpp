// A simulated CV exported in every vendor's layout, imported and fitted: the simplex
// started 40 mV off the formal potential comes back to it within 1 mV.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "import/import_curve.h"
#include "import/read_measured.h"
#include "tests/fit/fit_fixture.h"
#include "tests/import/fixture_curves.h"
#include "tests/import/vendor_writer.h"

namespace zan {
namespace {

using namespace import_fixtures;
using ImportRoundTrip = test::FitFixture;

TEST_F(ImportRoundTrip, SimulationExportedInEachLayoutFitsBackToItsFormalPotential) {
  Model& m = app->model;
  // A + e <=> B at -500 mV: 0 -> -1000 -> 0 mV in 10 mV steps of 10 ms (1 V/s).
  experiment_from_simulation();
  const int np = m.par.NP;
  ASSERT_EQ(np, 201);
  // The rows an instrument would write: the potentials a few tenths of a mV off the
  // staircase (the vertex 0.3 mV past it), the current with the instrument's sign.
  std::vector<Row> rows;
  for (int i = 0; i < np; ++i) {
    const double jitter = (i == 0 || i == np - 1) ? 0 : i == 100 ? -0.3 : (i % 2 ? 0.2 : -0.1);
    rows.push_back({(m.curves.epot[i] + jitter) / 1000, -m.curves.isim[i], i * m.par.ST});
  }
  const double sr = m.par.SI / (m.par.ST * 1000);
  const Programme prog{0, -1.0, 0, sr, 0.010};
  const ExperimentParameters settings = m.par;
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    const std::string bytes = layout.write(rows, prog);
    EXPECT_EQ(detect_data_format(bytes), layout.format);
    const ImportedCurve im = import_curve(parse_measured(bytes, layout.name), {}, settings, layout.name);
    EXPECT_EQ(im.par.IP, 0);
    EXPECT_EQ(im.par.V1, -1000);
    EXPECT_EQ(im.par.FP, 0);
    EXPECT_EQ(im.par.SI, 10);
    EXPECT_EQ(im.par.NP, np);
    EXPECT_NEAR(im.par.SR, sr, 1e-3 * sr);
    EXPECT_NEAR(im.par.ST, m.par.ST, 1e-3 * m.par.ST);
    apply_import(im, m.par, m.curves);
    m.ranges.nranges = 1;
    m.ranges.lo[0] = 0;
    m.ranges.hi[0] = m.curves.nexp;
    // E of the couple from -460 mV, the fit command's 30 mV step.
    m.opt.count = 1;
    m.opt.codes[0] = PK_E;
    m.opt.steps[0] = 30;
    m.simplex.vertex[0][0] = -460;
    build_starting_simplex(m.opt, m.simplex);
    fit(60);
    EXPECT_NEAR(m.simplex.vertex[m.simplex.best][0], -500, 1.0);
    m.par = settings;
  }
}

TEST_F(ImportRoundTrip, ImportedPointsLieWhereTheSimulationPutsItsOwn) {
  // Every fixture's experiment simulated: each point of the imported curve stands at
  // the potential the engine gives that point (the fit refuses curves that do not), and
  // the simulation has as many points.
  Model& m = app->model;
  const ExperimentParameters settings = m.par;
  for (const char* file : {"gamry_cv.DTA", "eclab_cv.mpt", "chi_cv.txt", "sweep.tsv", "gamry_swv.DTA",
                           "gamry_ca.DTA", "chi_ca.txt", "sample_cv.DTA"}) {
    SCOPED_TRACE(file);
    for (int cycle : {0, 1}) {
      ImportOptions o;
      o.cycle = cycle;
      const ImportedCurve im = import_curve(read_measured(fixture(file)), o, settings, fixture(file));
      apply_import(im, m.par, m.curves);
      auto copy = copy_mechanism(m.mech, "test");
      PlotContext pc = app->plot_context();
      app->simulate(copy.get(), &pc);
      ASSERT_LE(m.curves.nexp, m.par.NP);
      for (int i = 0; i < m.curves.nexp; ++i) ASSERT_EQ(m.curves.epot[i], im.epot[i]) << "point " << i;
      m.par = settings;
    }
  }
}

}  // namespace
}  // namespace zan
