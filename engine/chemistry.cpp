// Homogeneous reactions a + b <=> c + d inside each box, one classic fourth-order
// Runge-Kutta step per time step. The rate constants already contain dt (and Cmax
// when second order), so a rate is directly a change of concentration per step.
//
// Boxes do not exchange anything in this step, so they are worked in blocks of boxes
// on the vector units (BoxLanes), stage by stage, straight on the profile rows. The
// reactions come gathered into a ReactionPlan: every rate is the same product
// Kf f1 f2 - Kb g1 g2 over working rows (a missing factor reads a row of ones, a
// missing term a row of zeros; a multiplication by 1 and a subtraction of 0 are exact,
// and are left out), so a box gets exactly the arithmetic of the scheme written box by
// box.
//
// A network of first-order reactions is linear: its Runge-Kutta step is one matrix,
// folded once per simulation (ReactionPlan::map), and a box is one product with it.
#include <algorithm>

#include "engine/box_kernels.h"
#include "engine/box_lanes.h"
#include "engine/box_transport.h"
#include "engine/vector_paths.h"

namespace zan {

namespace {

// Stage s feeds the next one with the half step (1/2), the half step, the full step;
// multiplying by 0.5 is exactly the division by 2.
constexpr double kStageFactor[3] = {0.5, 0.5, 1.0};

// The first `lanes` lanes of v into row, all four in one store when the block is whole.
ZAN_INLINE_BODY void store_first_lanes(double* row, int lanes, const BoxLanes& v) {
  if (lanes >= kBoxLanes) return store_lanes(row, v);
  for (int l = 0; l < lanes; ++l) row[l] = v[l];
}

// The reaction layer has died out at the first box, counted from the electrode,
// where no reaction runs forward faster than threshold (a signed test: a reaction
// running backward does not count). That box is still treated, the boxes beyond it
// are not. running[l] tells whether some reaction runs faster in lane l; returns the
// lanes to treat and sets ends when the layer ends among them.
ZAN_INLINE_BODY int layer_lanes(const bool* running, int lanes, bool& ends) {
  for (int l = 0; l < lanes; ++l) {
    if (!running[l]) {
      ends = true;
      return l + 1;
    }
  }
  return lanes;
}

// The staged step works on blocks of two vectors, eight boxes: the four stages of one
// vector wait on each other, and the other vector's work fills the waits.
constexpr int kHalves = 2;
constexpr int kStagedLanes = kHalves * kBoxLanes;
using StagedLanes = BoxLanes[kHalves];

// Net forward rate of every reaction: Kf f1 f2 - Kb g1 g2 over the working values. A
// factor from the row of ones and a backward term over the row of zeros are left out:
// x times 1 is x, Kb times 0 is 0 and x - 0 is x, so the numbers are the same.
ZAN_INLINE_BODY void rates_of(const ReactionPlan& plan, const StagedLanes* y, StagedLanes* r) {
  for (int j = 0; j < plan.nreactions; ++j) {
    const RateTerm& t = plan.rate[j];
    BoxLanes kf, kb;
    splat(kf, t.kf);
    splat(kb, t.kb);
    for (int h = 0; h < kHalves; ++h) {
      BoxLanes v = kf * y[t.f1][h];
      if (t.f2 != kOnesSlot) v = v * y[t.f2][h];
      if (t.g1 != kZerosSlot) {
        BoxLanes w = kb * y[t.g1][h];
        if (t.g2 != kOnesSlot) w = w * y[t.g2][h];
        v = v - w;
      }
      r[j][h] = v;
    }
  }
}

// Sum over the terms of changed slot c of coefficient x rate. The coefficients are
// +-1 or +-2, so the products are exact.
ZAN_INLINE_BODY void change(const ReactionPlan& plan, int c, const StagedLanes* rate, StagedLanes& sum) {
  BoxLanes k;
  splat(k, plan.term_coef[c][0]);
  const StagedLanes& r0 = rate[plan.term_reaction[c][0]];
  for (int h = 0; h < kHalves; ++h) sum[h] = k * r0[h];
  for (int n = 1; n < plan.nterms[c]; ++n) {
    splat(k, plan.term_coef[c][n]);
    const StagedLanes& r = rate[plan.term_reaction[c][n]];
    for (int h = 0; h < kHalves; ++h) sum[h] = sum[h] + k * r[h];
  }
}

// Boxes k0 ... of a row into the halves of v. Near the end of the row the lanes past
// the outer box repeat it; elsewhere they read the entries beyond it. Either way they
// are computed, never stored.
ZAN_INLINE_BODY void load_staged(const double* row, int k0, int lanes, StagedLanes& v) {
  if (k0 + kStagedLanes <= PROFILE_BOXES) {
    for (int h = 0; h < kHalves; ++h) load_lanes(v[h], row + k0 + h * kBoxLanes);
  } else {
    for (int l = 0; l < kStagedLanes; ++l) {
      v[l / kBoxLanes][l % kBoxLanes] = row[k0 + std::min(l, lanes - 1)];
    }
  }
}

// The four stages of the scheme, eight boxes at a time straight on the rows.
ZAN_INLINE_BODY void staged_rows(ProfileRow* rows, int NS, const ReactionPlan& plan, bool fast, double threshold) {
  StagedLanes y0[MAX_SPECIES], y[kWorkRows], r[4][MAX_CHEM], weighted[MAX_CHEM], sum;
  BoxLanes two, six, stage[3];
  splat(two, 2);
  splat(six, 6);
  for (int s = 0; s < 3; ++s) splat(stage[s], kStageFactor[s]);
  for (int h = 0; h < kHalves; ++h) {
    splat(y[kOnesSlot][h], 1);
    splat(y[kZerosSlot][h], 0);
  }
  for (int k0 = 0; k0 <= NS; k0 += kStagedLanes) {
    int lanes = std::min(kStagedLanes, NS + 1 - k0);
    bool ends = false;
    for (int t = 0; t < plan.nslots; ++t) {
      load_staged(rows[plan.species[t]], k0, lanes, y0[t]);
      for (int h = 0; h < kHalves; ++h) y[t][h] = y0[t][h];
    }
    for (int s = 0; s < 4; ++s) {
      rates_of(plan, y, r[s]);
      if (s == 0 && fast) {
        bool running[kStagedLanes] = {};
        for (int j = 0; j < plan.nreactions; ++j) {
          for (int l = 0; l < kStagedLanes; ++l) {
            running[l] |= r[0][j][l / kBoxLanes][l % kBoxLanes] > threshold;
          }
        }
        lanes = layer_lanes(running, lanes, ends);
      }
      if (s == 3) break;
      // Working values of the next stage: y0 + (sum of stoich x rate) / h.
      for (int c = 0; c < plan.nchanged; ++c) {
        const int t = plan.changed[c];
        change(plan, c, r[s], sum);
        for (int h = 0; h < kHalves; ++h) y[t][h] = y0[t][h] + sum[h] * stage[s];
      }
    }
    // Result: y0 + sum of stoich x (r0 + 2 r1 + 2 r2 + r3) / 6.
    for (int j = 0; j < plan.nreactions; ++j) {
      for (int h = 0; h < kHalves; ++h) {
        weighted[j][h] = (r[0][j][h] + two * r[1][j][h] + two * r[2][j][h] + r[3][j][h]) / six;
      }
    }
    for (int c = 0; c < plan.nchanged; ++c) {
      const int t = plan.changed[c];
      change(plan, c, weighted, sum);
      double* row = rows[plan.species[t]] + k0;
      for (int h = 0; h < kHalves; ++h) {
        store_first_lanes(row + h * kBoxLanes, lanes - h * kBoxLanes, y0[t][h] + sum[h]);
      }
    }
    if (ends) return;
  }
}

// Rows of ones and zeros, for the factors and terms a rate lacks.
struct ConstantRows {
  double ones[PROFILE_BOXES];
  double zeros[PROFILE_BOXES];
};

constexpr ConstantRows constant_rows() {
  ConstantRows r{};
  for (double& v : r.ones) v = 1;
  return r;
}

constexpr ConstantRows kConstantRows = constant_rows();

// The linear network straight on the rows, four boxes at a time: y1 = map y0. Every
// rate is first order (its second factors are the row of ones, and x times 1 is x),
// so the Fast layer test rates a reaction as kf f1 - kb g1. Lanes past the outer box
// read entries beyond it, at most entry 99 of the row; they are never stored, and the
// layer test looks at the stored lanes only.
ZAN_INLINE_BODY void map_rows(ProfileRow* rows, int NS, const ReactionPlan& plan, bool fast, double threshold) {
  constexpr int W = kBoxLanes;
  const double* from[kWorkRows];
  for (int t = 0; t < plan.nslots; ++t) from[t] = rows[plan.species[t]];
  from[kOnesSlot] = kConstantRows.ones;
  from[kZerosSlot] = kConstantRows.zeros;
  BoxLanes limit, zero = {};
  splat(limit, threshold);
  BoxLanes out[MAX_SPECIES];
  for (int k0 = 0; k0 <= NS; k0 += W) {
    int lanes = std::min(W, NS + 1 - k0);
    bool ends = false;
    if (fast) {
      auto running = zero != zero;  // no lane yet
      for (int j = 0; j < plan.nreactions; ++j) {
        const RateTerm& t = plan.rate[j];
        BoxLanes kf, kb, f, g;
        splat(kf, t.kf);
        splat(kb, t.kb);
        load_lanes(f, from[t.f1] + k0);
        load_lanes(g, from[t.g1] + k0);
        running = running | (kf * f - kb * g > limit);
      }
      bool run[W];
      for (int l = 0; l < W; ++l) run[l] = running[l];
      lanes = layer_lanes(run, lanes, ends);
    }
    for (int c = 0; c < plan.nchanged; ++c) {
      const int16_t* src = plan.map_from[c];
      const double* coef = plan.map_coef[c];
      BoxLanes k, y;
      splat(k, coef[0]);
      load_lanes(y, from[src[0]] + k0);
      BoxLanes sum = k * y;
      for (int n = 1; n < plan.map_count[c]; ++n) {
        splat(k, coef[n]);
        load_lanes(y, from[src[n]] + k0);
        sum = sum + k * y;
      }
      out[c] = sum;
    }
    for (int c = 0; c < plan.nchanged; ++c) {
      store_first_lanes(rows[plan.species[plan.changed[c]]] + k0, lanes, out[c]);
    }
    if (ends) return;
  }
}

ZAN_INLINE_BODY void react_all(ProfileRow* rows, int NS, const ReactionPlan& plan, bool fast, double threshold) {
  if (plan.linear) return map_rows(rows, NS, plan, fast, threshold);
  staged_rows(rows, NS, plan, fast, threshold);
}

}  // namespace

ZAN_VECTOR_PATHS void react_rows(ProfileRow* rows, int NS, const ReactionPlan& plan, bool fast, double threshold) {
  react_all(rows, NS, plan, fast, threshold);
}

void react_rows_plain(ProfileRow* rows, int NS, const ReactionPlan& plan, bool fast, double threshold) {
  react_all(rows, NS, plan, fast, threshold);
}

void react_boxes(SimRun& run) {
  SimState& st = *run.state;
  react_rows(st.profiles, st.NS, st.reactions, run.par->AP == ChemApprox::Fast, st.fast_threshold);
}

}  // namespace zan
