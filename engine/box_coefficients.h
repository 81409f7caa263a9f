// Constants of the box loops, folded once per simulation from the set-up values, so
// that a time step spends its work on the concentrations alone.
#pragma once

#include <cstdint>

#include "base/limits.h"

namespace zan {

struct SimRun;

/// Diffusion on the expanding grid: in every time step box k of species i changes by
///   a[i][k] (C[k+1] - C[k]) - b[i][k] (C[k] - C[k-1])
/// (box 0 by a[i][0] (C[1] - C[0]) and the electrode's flux). a and b are Dnorm[i]
/// 2^(-g) times the scheme's coefficient pair for the box's place in its group g of
/// three boxes: the closed form lambda0 2^(-(4k+1)/12), lambda0 2^(-(4k-1)/12), with
/// the powers the scheme's own twelve-digit constants. Entries from NS on are unused.
struct DiffusionCoefficients {
  alignas(64) double a[MAX_SPECIES][PROFILE_BOXES] = {};
  alignas(64) double b[MAX_SPECIES][PROFILE_BOXES] = {};
};

/// Working rows of the chemistry besides the species: a factor a rate term lacks is
/// read from a row of ones, a term that is absent from a row of zeros, so that every
/// reaction is rated by the same arithmetic Kf f1 f2 - Kb g1 g2.
constexpr int16_t kOnesSlot = MAX_SPECIES;
constexpr int16_t kZerosSlot = MAX_SPECIES + 1;
constexpr int kWorkRows = MAX_SPECIES + 2;

/// Net forward rate of one reaction a + b <=> c + d, per time step (units of Cmax):
/// kf x y[f1] x y[f2] - kb x y[g1] x y[g2], the factors being slots (below) or the
/// ones and zeros rows. Without a, the reaction is rated by b alone; without c there is
/// no backward term, even when d is given.
struct RateTerm {
  double kf = 0, kb = 0;  // Kf dt and Kb dt (times Cmax when second order)
  int16_t f1 = kZerosSlot, f2 = kOnesSlot;
  int16_t g1 = kZerosSlot, g2 = kOnesSlot;
};

/// The reactions gathered once per simulation. Slots number the species that any
/// reaction reads or changes, so the per-box work touches nothing else.
struct ReactionPlan {
  int16_t nreactions = 0;
  int16_t nslots = 0;
  int16_t species[MAX_SPECIES] = {};  // zero-based species of each slot
  RateTerm rate[MAX_CHEM];

  // The slots that some reaction changes, each with its terms in reaction order:
  // the species changes by the sum of coef x (rate of reaction) (coef: stoich, +-1, +-2).
  int16_t nchanged = 0;
  int16_t changed[MAX_SPECIES] = {};  // slot
  int16_t nterms[MAX_SPECIES] = {};
  int16_t term_reaction[MAX_SPECIES][MAX_CHEM] = {};
  double term_coef[MAX_SPECIES][MAX_CHEM] = {};

  // Every rate first order in each direction: the Runge-Kutta step of the linear
  // system y' = K y is exactly y1 = (I + K + K^2/2 + K^3/6 + K^4/24) y0, the same
  // matrix in every box and every time step. Row n of the map gives changed slot n
  // as the sum of map_coef x y0[map_from] over its non-zero entries.
  bool linear = false;
  int16_t map_count[MAX_SPECIES] = {};
  int16_t map_from[MAX_SPECIES][MAX_SPECIES] = {};
  double map_coef[MAX_SPECIES][MAX_SPECIES] = {};
};

/// Folds Dnorm and the grid into the diffusion coefficients, and gathers the
/// reactions into the plan of the chemistry step.
/// REQUIRES: the copy of run is in box units (init_simul): Dnorm, NS, zero-based
/// reaction species, Kf and Kb per time step, stoich.
void fold_box_coefficients(SimRun& run);

}  // namespace zan
