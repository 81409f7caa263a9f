// Folding of the box-loop constants, once per simulation.
#include "engine/box_coefficients.h"

#include <initializer_list>

#include "engine/simulation.h"

namespace zan {

namespace {

// The scheme's coefficient pairs of the three boxes of a group (2^(-5/12), 2^(-3/12);
// 2^(-9/12), 2^(-7/12); 2^(-13/12), 2^(-11/12)) and of box 0 (2^(-1/12)).
constexpr double kBox0 = 0.943874312682;
constexpr double kGroupA[3] = {0.749153538438, 0.594603557501, 0.471937156342};
constexpr double kGroupB[3] = {0.840896415254, 0.667419927085, 0.52973154718};

void fold_diffusion(const BoxMechanism& m, int NS, DiffusionCoefficients& co) {
  for (int i = 0; i < m.nspecies; ++i) {
    double lambda = m.D[i];
    co.a[i][0] = lambda * kBox0;
    co.b[i][0] = 0;
    for (int g = 0, k = 1; g < NS / 3; ++g, k += 3) {  // NS = 1 + 3 groups
      for (int n = 0; n < 3; ++n) {
        co.a[i][k + n] = lambda * kGroupA[n];
        co.b[i][k + n] = lambda * kGroupB[n];
      }
      lambda = lambda / 2.0;  // exact: 2^(-4k/12) over every three boxes
    }
  }
}

// Slot of species i, added on first use.
int16_t slot_of(int i, ReactionPlan& plan) {
  if (i < 0) return -1;
  for (int t = 0; t < plan.nslots; ++t) {
    if (plan.species[t] == i) return static_cast<int16_t>(t);
  }
  plan.species[plan.nslots] = static_cast<int16_t>(i);
  return plan.nslots++;
}

// The rate term of reaction r; true when it is first order in each direction.
bool gather_rate(const BoxReaction& r, RateTerm& t, ReactionPlan& plan) {
  t.kf = r.Kf;
  t.kb = r.Kb;
  const int16_t a = slot_of(r.a, plan), b = slot_of(r.b, plan);
  const int16_t c = slot_of(r.c, plan), d = slot_of(r.d, plan);
  if (a >= 0 && b >= 0) {
    t.f1 = a;
    t.f2 = b;
  } else if (a >= 0 || b >= 0) {
    t.f1 = a >= 0 ? a : b;
  }
  if (c >= 0) {
    t.g1 = c;
    if (d >= 0) t.g2 = d;
  }
  return t.f2 == kOnesSlot && t.g2 == kOnesSlot;
}

// y1 = P y0 with P = I + K + K^2/2 + K^3/6 + K^4/24, K the rate matrix of the linear
// network over the slots; Horner's form in extended precision, rounded once.
void fold_map(const SimState& st, ReactionPlan& plan) {
  const int n = plan.nslots;
  long double K[MAX_SPECIES][MAX_SPECIES] = {}, T[MAX_SPECIES][MAX_SPECIES], N[MAX_SPECIES][MAX_SPECIES];
  for (int j = 0; j < plan.nreactions; ++j) {
    const RateTerm& r = plan.rate[j];
    for (int t = 0; t < n; ++t) {
      const int s = st.stoich[plan.species[t]][j];
      if (s == 0) continue;
      if (r.f1 < kOnesSlot) K[t][r.f1] += static_cast<long double>(s) * r.kf;
      if (r.g1 < kOnesSlot) K[t][r.g1] -= static_cast<long double>(s) * r.kb;
    }
  }
  for (int t = 0; t < n; ++t) {
    for (int u = 0; u < n; ++u) T[t][u] = (t == u) + K[t][u] / 4;
  }
  for (const long double div : {3.0L, 2.0L, 1.0L}) {
    for (int t = 0; t < n; ++t) {
      for (int u = 0; u < n; ++u) {
        long double sum = 0;
        for (int v = 0; v < n; ++v) sum += K[t][v] * T[v][u];
        N[t][u] = (t == u) + sum / div;
      }
    }
    for (int t = 0; t < n; ++t) {
      for (int u = 0; u < n; ++u) T[t][u] = N[t][u];
    }
  }
  for (int c = 0; c < plan.nchanged; ++c) {
    const int t = plan.changed[c];
    int16_t count = 0;
    for (int u = 0; u < n; ++u) {
      if (T[t][u] == 0) continue;
      plan.map_from[c][count] = static_cast<int16_t>(u);
      plan.map_coef[c][count] = static_cast<double>(T[t][u]);
      ++count;
    }
    plan.map_count[c] = count;
  }
}

void gather_reactions(const BoxMechanism& m, const SimState& st, ReactionPlan& plan) {
  plan = ReactionPlan{};
  plan.nreactions = m.nchem;
  plan.linear = true;
  for (int j = 0; j < m.nchem; ++j) plan.linear = gather_rate(m.chem[j], plan.rate[j], plan) && plan.linear;
  for (int t = 0; t < plan.nslots; ++t) {
    const int i = plan.species[t];
    int16_t count = 0;
    for (int j = 0; j < m.nchem; ++j) {
      if (st.stoich[i][j] == 0) continue;
      plan.term_reaction[plan.nchanged][count] = static_cast<int16_t>(j);
      plan.term_coef[plan.nchanged][count] = st.stoich[i][j];
      ++count;
    }
    if (count == 0) continue;
    plan.changed[plan.nchanged] = static_cast<int16_t>(t);
    plan.nterms[plan.nchanged] = count;
    ++plan.nchanged;
  }
  if (plan.linear) fold_map(st, plan);
}

}  // namespace

void fold_box_coefficients(SimRun& run) {
  const BoxMechanism& m = run.state->box;
  SimState& st = *run.state;
  fold_diffusion(m, st.NS, st.diffusion);
  gather_reactions(m, st, st.reactions);
}

}  // namespace zan
