// Homogeneous reactions a + b <=> c + d inside each box, one classic fourth-order
// Runge-Kutta step per time step. The rate constants already contain dt (and Cmax
// when second order), so a rate is directly a change of concentration per step.
//
// Boxes do not exchange anything in this step, so they are worked in blocks of
// kLanes boxes, stage by stage, each loop running over the boxes of a block on the
// vector units. The reactions come gathered into a ReactionPlan: every rate is the
// same product Kf f1 f2 - Kb g1 g2 over working rows (a missing factor reads a row of
// ones, a missing term a row of zeros; a multiplication by 1 and a subtraction of 0
// are exact), so a box gets exactly the arithmetic of the scheme written box by box.
//
// A network of first-order reactions is linear: its Runge-Kutta step is one matrix,
// folded once per simulation (ReactionPlan::map), and a box is one product with it,
// taken four boxes at a time straight on the rows, without a copy into a block.
#include <algorithm>

#include "engine/box_kernels.h"
#include "engine/box_lanes.h"
#include "engine/box_transport.h"
#include "engine/vector_paths.h"

namespace zan {

namespace {

constexpr int kLanes = 8;  // boxes per block
using Lanes = double[kLanes];

// Stage s feeds the next one with the half step (1/2), the half step, the full step;
// multiplying by 0.5 is exactly the division by 2.
constexpr double kStageFactor[3] = {0.5, 0.5, 1.0};

// One block of boxes in working rows: slot t of the plan, and the ones and zeros.
struct Block {
  Lanes y0[MAX_SPECIES];  // the boxes at the start of the step
  Lanes y[kWorkRows];     // working values of the stage
};

// Loads boxes k0 .. k0 + kLanes - 1 of every slot; lanes past the outer box repeat
// it (computed, never stored).
ZAN_INLINE_BODY void load_block(const ProfileRow* rows, const ReactionPlan& plan, int k0, int lanes,
                                Block& b) {
  for (int t = 0; t < plan.nslots; ++t) {
    const double* row = rows[plan.species[t]] + k0;
    if (lanes == kLanes) {
      for (int l = 0; l < kLanes; ++l) b.y0[t][l] = b.y[t][l] = row[l];
    } else {
      for (int l = 0; l < kLanes; ++l) b.y0[t][l] = b.y[t][l] = row[std::min(l, lanes - 1)];
    }
  }
}

// Net forward rate of every reaction in every lane.
ZAN_INLINE_BODY void rates_of(const ReactionPlan& plan, const Lanes* y, Lanes* r) {
  for (int j = 0; j < plan.nreactions; ++j) {
    const RateTerm& t = plan.rate[j];
    const double *f1 = y[t.f1], *f2 = y[t.f2], *g1 = y[t.g1], *g2 = y[t.g2];
    for (int l = 0; l < kLanes; ++l) r[j][l] = t.kf * f1[l] * f2[l] - t.kb * g1[l] * g2[l];
  }
}

// The reaction layer has died out at the first box, counted from the electrode,
// where no reaction runs forward faster than threshold (a signed test: a reaction
// running backward does not count). That box is still treated, the boxes beyond it
// are not. Returns the lanes of the block to treat; sets ends when the layer ends.
ZAN_INLINE_BODY int layer_lanes(const ReactionPlan& plan, const Lanes* r0, int lanes, double threshold,
                                bool& ends) {
  int running[kLanes] = {};
  for (int j = 0; j < plan.nreactions; ++j) {
    for (int l = 0; l < kLanes; ++l) running[l] |= r0[j][l] > threshold;
  }
  for (int l = 0; l < lanes; ++l) {
    if (!running[l]) {
      ends = true;
      return l + 1;
    }
  }
  return lanes;
}

// Stores the first `lanes` lanes of v into boxes k0... of row. A whole block inside
// the row is written in one go, the lanes not to be stored with the values they had.
ZAN_INLINE_BODY void store_first_lanes(double* row, int k0, int lanes, const double* v) {
  double* out = row + k0;
  if (k0 + kLanes < PROFILE_BOXES) {
    for (int l = 0; l < kLanes; ++l) out[l] = l < lanes ? v[l] : out[l];
  } else {
    for (int l = 0; l < lanes; ++l) out[l] = v[l];
  }
}

// Sum over the terms of changed slot c of coefficient x rate, per lane. The
// coefficients are +-1 or +-2, so the products are exact.
ZAN_INLINE_BODY void change(const ReactionPlan& plan, int c, const Lanes* rate, double* sum) {
  const double c0 = plan.term_coef[c][0];
  const double* r0 = rate[plan.term_reaction[c][0]];
  for (int l = 0; l < kLanes; ++l) sum[l] = c0 * r0[l];
  for (int n = 1; n < plan.nterms[c]; ++n) {
    const double k = plan.term_coef[c][n];
    const double* r = rate[plan.term_reaction[c][n]];
    for (int l = 0; l < kLanes; ++l) sum[l] = sum[l] + k * r[l];
  }
}

// The four stages of the scheme over one block.
ZAN_INLINE_BODY void staged_block(ProfileRow* rows, const ReactionPlan& plan, int k0, int lanes,
                                 bool fast, double threshold, Block& b, bool& ends) {
  Lanes r[4][MAX_CHEM], weighted[MAX_CHEM], sum;
  for (int s = 0; s < 4; ++s) {
    rates_of(plan, b.y, r[s]);
    if (s == 0 && fast) lanes = layer_lanes(plan, r[0], lanes, threshold, ends);
    if (s == 3) break;
    // Working values of the next stage: y0 + (sum of stoich x rate) / h.
    for (int c = 0; c < plan.nchanged; ++c) {
      const int t = plan.changed[c];
      change(plan, c, r[s], sum);
      for (int l = 0; l < kLanes; ++l) b.y[t][l] = b.y0[t][l] + sum[l] * kStageFactor[s];
    }
  }
  // Result: y0 + sum of stoich x (r0 + 2 r1 + 2 r2 + r3) / 6.
  for (int j = 0; j < plan.nreactions; ++j) {
    for (int l = 0; l < kLanes; ++l) {
      weighted[j][l] = (r[0][j][l] + 2 * r[1][j][l] + 2 * r[2][j][l] + r[3][j][l]) / 6.0;
    }
  }
  for (int c = 0; c < plan.nchanged; ++c) {
    const int t = plan.changed[c];
    change(plan, c, weighted, sum);
    for (int l = 0; l < kLanes; ++l) sum[l] = b.y0[t][l] + sum[l];
    store_first_lanes(rows[plan.species[t]], k0, lanes, sum);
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
ZAN_INLINE_BODY void map_rows(ProfileRow* rows, int NS, const ReactionPlan& plan, bool fast,
                              double threshold) {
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
      for (int l = 0; l < lanes; ++l) {
        if (!running[l]) {
          lanes = l + 1;
          ends = true;
          break;
        }
      }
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
      double* row = rows[plan.species[plan.changed[c]]] + k0;
      if (lanes == W) {
        store_lanes(row, out[c]);
      } else {
        for (int l = 0; l < lanes; ++l) row[l] = out[c][l];
      }
    }
    if (ends) return;
  }
}

ZAN_INLINE_BODY void react_all(ProfileRow* rows, int NS, const ReactionPlan& plan, bool fast,
                               double threshold) {
  if (plan.linear) return map_rows(rows, NS, plan, fast, threshold);
  Block b;
  for (int l = 0; l < kLanes; ++l) {
    b.y[kOnesSlot][l] = 1;
    b.y[kZerosSlot][l] = 0;
  }
  bool ends = false;
  for (int k0 = 0; k0 <= NS && !ends; k0 += kLanes) {
    const int lanes = std::min(kLanes, NS + 1 - k0);
    load_block(rows, plan, k0, lanes, b);
    staged_block(rows, plan, k0, lanes, fast, threshold, b, ends);
  }
}

}  // namespace

ZAN_VECTOR_PATHS void react_rows(ProfileRow* rows, int NS, const ReactionPlan& plan, bool fast,
                                 double threshold) {
  react_all(rows, NS, plan, fast, threshold);
}

void react_rows_plain(ProfileRow* rows, int NS, const ReactionPlan& plan, bool fast,
                      double threshold) {
  react_all(rows, NS, plan, fast, threshold);
}

void react_boxes(SimRun& run) {
  SimState& st = *run.state;
  react_rows(st.profiles, st.NS, st.reactions, run.par->AP == ChemApprox::Fast, st.fast_threshold);
}

}  // namespace zan
