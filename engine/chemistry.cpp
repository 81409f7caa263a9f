// Homogeneous reactions a + b <=> c + d inside each box, one classic fourth-order
// Runge-Kutta step per time step. The rate constants already contain dt (and Cmax
// when second order), so a rate is directly a change of concentration per step.
//
// Boxes do not exchange anything in this step, so they are worked in blocks of
// kLanes boxes, stage by stage: the four stages of one box depend on each other, the
// boxes of a block do not, and the processor overlaps them. Each box gets exactly
// the arithmetic of a box worked alone.
#include <algorithm>

#include "engine/box_transport.h"

namespace zan {

namespace {

constexpr int kLanes = 8;  // boxes per block
using Lanes = double[kLanes];

// Net forward rate of reaction r in every lane of a block. A reaction without a
// first left-side species is rated by its second one alone (like a first-order step);
// without any left-side species it has no forward term. Without c there is no
// backward term, even when d is given.
void net_rates(const ChemicalReaction& r, const Lanes* y, double* rate) {
  if (r.a >= 0 && r.b >= 0) {
    for (int l = 0; l < kLanes; ++l) rate[l] = r.Kf * y[r.a][l] * y[r.b][l];
  } else if (r.a >= 0 || r.b >= 0) {
    const double* first = y[r.a >= 0 ? r.a : r.b];
    for (int l = 0; l < kLanes; ++l) rate[l] = r.Kf * first[l];
  } else {
    for (int l = 0; l < kLanes; ++l) rate[l] = 0;
  }
  if (r.c >= 0 && r.d >= 0) {
    for (int l = 0; l < kLanes; ++l) rate[l] = rate[l] - r.Kb * y[r.c][l] * y[r.d][l];
  } else if (r.c >= 0) {
    for (int l = 0; l < kLanes; ++l) rate[l] = rate[l] - r.Kb * y[r.c][l];
  }
}

// Stage s feeds the next one with the half step (1/2), the half step, the full step;
// multiplying by 0.5 is exactly the division by 2.
constexpr double kStageFactor[3] = {0.5, 0.5, 1.0};

// Sum over the reactions of species slot t of coefficient x rate, per lane. The
// coefficients are +-1 or +-2, so the products are exact.
void change(const SpeciesTerms& terms, int t, const Lanes* rate, double* sum) {
  const double c0 = terms.coef[t][0];
  const double* r0 = rate[terms.reaction[t][0]];
  for (int l = 0; l < kLanes; ++l) sum[l] = c0 * r0[l];
  for (int n = 1; n < terms.count[t]; ++n) {
    const double c = terms.coef[t][n];
    const double* r = rate[terms.reaction[t][n]];
    for (int l = 0; l < kLanes; ++l) sum[l] = sum[l] + c * r[l];
  }
}

}  // namespace

void react_boxes(SimRun& run) {
  const Mechanism& m = *run.mech;
  SimState& st = *run.state;
  const int ns = m.nspecies;
  const int nc = m.nchem;
  const bool fast = run.par->AP == ChemApprox::Fast;
  const SpeciesTerms& terms = st.terms;
  Lanes y0[MAX_SPECIES], y[MAX_SPECIES], r[4][MAX_CHEM], weighted[MAX_CHEM], sum;

  bool layer_ends = false;
  for (int k0 = 0; k0 <= st.NS && !layer_ends; k0 += kLanes) {
    int lanes = std::min(kLanes, st.NS + 1 - k0);
    // Lanes past the outer box repeat it; they are computed but never stored.
    for (int i = 0; i < ns; ++i) {
      for (int l = 0; l < kLanes; ++l) y0[i][l] = y[i][l] = st.profiles[i][k0 + std::min(l, lanes - 1)];
    }
    for (int s = 0; s < 4; ++s) {
      for (int j = 0; j < nc; ++j) net_rates(m.chem[j], y, r[s][j]);
      if (s == 0 && fast) {
        // The reaction layer has died out at the first box, counted from the
        // electrode, where no reaction runs forward faster than fast_threshold (a
        // signed test: a reaction running backward does not count). That box is
        // still treated, the boxes beyond it are not.
        for (int l = 0; l < lanes; ++l) {
          bool running = false;
          for (int j = 0; j < nc; ++j) running = running || r[0][j][l] > st.fast_threshold;
          if (!running) {
            lanes = l + 1;
            layer_ends = true;
            break;
          }
        }
      }
      if (s == 3) break;
      // Working values of the next stage: y0 + (sum of stoich x rate) / h.
      for (int t = 0; t < terms.nspecies; ++t) {
        const int i = terms.species[t];
        change(terms, t, r[s], sum);
        for (int l = 0; l < kLanes; ++l) y[i][l] = y0[i][l] + sum[l] * kStageFactor[s];
      }
    }
    // Result: y0 + sum of stoich x (r0 + 2 r1 + 2 r2 + r3) / 6.
    for (int j = 0; j < nc; ++j) {
      for (int l = 0; l < kLanes; ++l) {
        weighted[j][l] = (r[0][j][l] + 2 * r[1][j][l] + 2 * r[2][j][l] + r[3][j][l]) / 6.0;
      }
    }
    for (int t = 0; t < terms.nspecies; ++t) {
      const int i = terms.species[t];
      change(terms, t, weighted, sum);
      for (int l = 0; l < lanes; ++l) st.profiles[i][k0 + l] = y0[i][l] + sum[l];
    }
  }
}

}  // namespace zan
