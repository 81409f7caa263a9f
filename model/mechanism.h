// The reaction mechanism: species, heterogeneous redox couples and homogeneous
// reactions. Species are referred to by 1-based numbers; 0 in a reaction means "none".
#pragma once

#include <cstdint>

#include "base/limits.h"

namespace zan {

/// The heterogeneous step Ox + n e- <=> Red.
struct RedoxCouple {
  int16_t Ox = 0;      // species number of the oxidised form, 1..nspecies
  int16_t Red = 0;     // species number of the reduced form, 1..nspecies
  int16_t n = 1;       // electrons, >= 1
  int16_t E = 0;       // formal potential, mV
  double Ke = 0;       // heterogeneous rate constant, cm/s, > 0
  double alpha = 0.5;  // transfer coefficient, 0 < alpha < 1

  friend bool operator==(const RedoxCouple&, const RedoxCouple&) = default;
};

/// The homogeneous reaction a + b <=> c + d.
struct ChemicalReaction {
  int16_t a = 0, b = 0;  // left side species numbers, 0 = none
  int16_t c = 0, d = 0;  // right side species numbers, 0 = none
  double Kf = 0;         // forward rate constant (1/s, or 1/(mM s) when second order)
  double Kb = 0;         // backward rate constant

  friend bool operator==(const ChemicalReaction&, const ChemicalReaction&) = default;
};

/// The mechanism record. Every simulation works on a private copy. Concentrations are
/// not part of it (Model::conc); the profiles belong to the run (SimState).
struct Mechanism {
  int16_t nspecies = 0;       // 1..20
  int16_t nchem = 0;          // 0..10
  int16_t nredox = 0;         // 1..10
  float D[MAX_SPECIES] = {};  // diffusion coefficient, cm^2/s
  RedoxCouple redox[MAX_REDOX];
  ChemicalReaction chem[MAX_CHEM];

  friend bool operator==(const Mechanism&, const Mechanism&) = default;
};

}  // namespace zan
