// The box loops in both builds: the one for the processor's vector extensions (the
// one a simulation runs) and the one for the base instruction set. They must agree
// bit for bit, and both must be the scheme as it is written box by box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/box_kernels.h"
#include "tests/engine/sim_fixture.h"

namespace zan {
namespace {

using test::SimFixture;

// Profiles with structure in every box, different per species; entry 99 the bulk.
void fill_profiles(ProfileRow* rows, int nspecies, int NS) {
  for (int i = 0; i < nspecies; ++i) {
    for (int k = 0; k < PROFILE_BOXES; ++k) {
      rows[i][k] = k <= NS ? 0.5 + 0.4 * std::sin(0.37 * k + i) + 1e-3 * ((k * 7 + i) % 5) : 0.25 * i;
    }
  }
}

// The diffusion step as the scheme writes it: lambda halved after every group of
// three boxes, the seven coefficients of the scheme, in place.
void diffuse_as_written(ProfileRow* rows, int nspecies, int NS, const float* Dnorm, const double* flux) {
  for (int i = 0; i < nspecies; ++i) {
    double* c = rows[i];
    double lambda = Dnorm[i];
    double d = c[1] - c[0];
    c[0] = c[0] + lambda * 0.943874312682 * d - flux[i];
    for (int g = 0, k = 1; g < NS / 3; ++g, k += 3) {
      const double p = c[k + 1] - c[k], q = c[k + 2] - c[k + 1], r = c[k + 3] - c[k + 2];
      c[k] = c[k] + lambda * (0.749153538438 * p - 0.840896415254 * d);
      c[k + 1] = c[k + 1] + lambda * (0.594603557501 * q - 0.667419927085 * p);
      c[k + 2] = c[k + 2] + lambda * (0.471937156342 * r - 0.52973154718 * q);
      d = r;
      lambda = lambda / 2.0;
    }
  }
}

TEST(BoxKernels, DiffusionBuildsAgreeAndFollowTheScheme) {
  struct Case {
    int nspecies;
    int NS;
  };
  // The smallest grid (one block of four boxes), grids that leave every remainder of
  // four boxes after the blocks (7: 3, 10: 2, 37: 1, 40: 0), the largest grid, and every
  // species row.
  for (Case c : {Case{2, 4}, Case{1, 7}, Case{4, 10}, Case{3, 37}, Case{2, 40}, Case{5, 49}, Case{20, 97}}) {
    SCOPED_TRACE(testing::Message() << c.nspecies << " species, NS " << c.NS);
    auto f = std::make_unique<SimFixture>();
    BoxMechanism& m = f->state.box;
    m.nspecies = static_cast<int16_t>(c.nspecies);
    float Dnorm[MAX_SPECIES];
    double flux[MAX_SPECIES];
    for (int i = 0; i < c.nspecies; ++i) {
      Dnorm[i] = m.D[i] = 0.45f / static_cast<float>(1 + i % 4);
      flux[i] = 1e-3 * (i - 1.5);
    }
    f->state.NS = static_cast<int16_t>(c.NS);
    f->run = make_sim_run(f->model, f->state, &f->copy, nullptr, LargeGrid::Accept);
    fold_box_coefficients(f->run);

    auto vector = std::make_unique<ProfileRow[]>(MAX_SPECIES);
    auto plain = std::make_unique<ProfileRow[]>(MAX_SPECIES);
    auto written = std::make_unique<ProfileRow[]>(MAX_SPECIES);
    for (ProfileRow* rows : {vector.get(), plain.get(), written.get()}) fill_profiles(rows, c.nspecies, c.NS);
    for (int step = 0; step < 3; ++step) {
      diffuse_rows(vector.get(), c.nspecies, c.NS, f->state.diffusion, flux);
      diffuse_rows_plain(plain.get(), c.nspecies, c.NS, f->state.diffusion, flux);
      diffuse_as_written(written.get(), c.nspecies, c.NS, Dnorm, flux);
    }
    for (int i = 0; i < c.nspecies; ++i) {
      for (int k = 0; k < PROFILE_BOXES; ++k) {
        ASSERT_EQ(vector[i][k], plain[i][k]) << "species " << i << " box " << k;
        // The folded coefficients round once where the scheme rounds twice.
        ASSERT_NEAR(plain[i][k], written[i][k], 1e-15) << "species " << i << " box " << k;
        if (k >= c.NS) {
          ASSERT_EQ(plain[i][k], written[i][k]) << "box NS and beyond stay";
        }
      }
    }
  }
}

// A mechanism of five species after set-up, with reactions given per time step.
struct Reactions {
  std::unique_ptr<SimFixture> f = std::make_unique<SimFixture>();
  // NS 0 keeps the grid of the set-up (37 boxes); another NS is put in its place.
  Reactions(std::initializer_list<ChemicalReaction> per_step, ChemApprox ap, int NS = 0) {
    Mechanism& m = f->model.mech;
    m.nspecies = 5;
    for (int i = 2; i < 5; ++i) m.D[i] = 1e-5f;
    m.nchem = static_cast<int16_t>(per_step.size());
    int j = 0;
    for (const ChemicalReaction& r : per_step) m.chem[j++] = r;
    f->model.par.AP = ap;
    f->set_up();
    j = 0;
    for (const ChemicalReaction& r : per_step) {
      f->state.box.chem[j].Kf = r.Kf;
      f->state.box.chem[j].Kb = r.Kb;
      ++j;
    }
    fold_box_coefficients(f->run);
    if (NS > 0) f->state.NS = static_cast<int16_t>(NS);
    fill_profiles(f->state.profiles, 5, f->state.NS);
    for (int i = 0; i < 5; ++i) {
      for (int k = 0; k <= f->state.NS; ++k) f->state.profiles[i][k] *= std::exp(-0.4 * k);
    }
  }
  const ReactionPlan& plan() const { return f->state.reactions; }
  int NS() const { return f->state.NS; }
  double threshold() const { return 1e-4; }  // the layer ends a few blocks out
};

void expect_same_rows(const ProfileRow* a, const ProfileRow* b, double tolerance) {
  for (int i = 0; i < 5; ++i) {
    for (int k = 0; k < PROFILE_BOXES; ++k) {
      if (tolerance == 0) {
        ASSERT_EQ(a[i][k], b[i][k]) << "species " << i << " box " << k;
      } else {
        ASSERT_NEAR(a[i][k], b[i][k], tolerance) << "species " << i << " box " << k;
      }
    }
  }
}

TEST(BoxKernels, ChemistryBuildsAgreeAndTheFirstOrderMapIsTheStagedStep) {
  // A <=> B, B -> C, C <=> D, and (none) + D -> E: first order throughout.
  const std::initializer_list<ChemicalReaction> linear = {
      {1, 0, 2, 0, 0.2, 0.05}, {2, 0, 3, 0, 0.1, 0}, {3, 0, 4, 0, 0.3, 0.01}, {0, 4, 5, 0, 0.07, 0}};
  // A + B <=> C, C <=> D, 2 D <=> 2 A, C + (none) <=> E + B (no backward term).
  const std::initializer_list<ChemicalReaction> second = {
      {1, 2, 3, 0, 0.2, 0.05}, {3, 0, 4, 0, 0.1, 0.02}, {4, 4, 1, 1, 0.3, 0.01}, {3, 0, 0, 2, 0.07, 0.5}};
  struct Grid {
    int NS;
    bool layer_ends_inside;  // with Fast, the reaction layer dies out before box NS
  };
  // The set-up's grid (its last block of boxes partly filled), the smallest grid, and
  // the largest, whose last block reads the row's last entry.
  for (Grid grid : {Grid{0, true}, Grid{4, false}, Grid{97, true}}) {
    for (ChemApprox ap : {ChemApprox::Exact, ChemApprox::Fast}) {
      const bool fast = ap == ChemApprox::Fast;
      for (bool first_order : {true, false}) {
        SCOPED_TRACE(testing::Message()
                     << (fast ? "Fast" : "Exact") << (first_order ? ", first order" : ", second order") << ", NS "
                     << grid.NS);
        Reactions r(first_order ? linear : second, ap, grid.NS);
        ASSERT_EQ(r.plan().linear, first_order);
        auto plain = std::make_unique<ProfileRow[]>(MAX_SPECIES);
        std::memcpy(plain.get(), r.f->state.profiles, sizeof(ProfileRow) * MAX_SPECIES);
        auto before = std::make_unique<ProfileRow[]>(MAX_SPECIES);
        std::memcpy(before.get(), plain.get(), sizeof(ProfileRow) * MAX_SPECIES);
        react_rows(r.f->state.profiles, r.NS(), r.plan(), fast, r.threshold());
        react_rows_plain(plain.get(), r.NS(), r.plan(), fast, r.threshold());
        expect_same_rows(r.f->state.profiles, plain.get(), 0);

        // Fast chemistry leaves the boxes beyond the reaction layer alone; nothing
        // is written beyond box NS.
        int changed = 0;
        for (int k = 0; k <= r.NS(); ++k) changed += plain[0][k] != before[0][k];
        for (int i = 0; i < 5; ++i) {
          for (int k = r.NS() + 1; k < PROFILE_BOXES; ++k) {
            ASSERT_EQ(plain[i][k], before[i][k]) << "species " << i << " box " << k;
          }
        }
        if (fast && grid.layer_ends_inside) {
          EXPECT_GT(changed, 8) << "the layer reaches past the first blocks";
          EXPECT_LT(changed, r.NS());
        } else {
          EXPECT_EQ(changed, r.NS() + 1);
        }

        if (r.plan().linear) {
          // The same step through the four stages of the scheme.
          ReactionPlan staged = r.plan();
          staged.linear = false;
          react_rows_plain(before.get(), r.NS(), staged, fast, r.threshold());
          expect_same_rows(plain.get(), before.get(), 1e-15);
        }
      }
    }
  }
}

}  // namespace
}  // namespace zan
