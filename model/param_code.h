// What a fitted parameter addresses. The OptimizeList and the fit file hold each one
// as a 16-bit code, 8 x zero-based index + kind; ParamCode is that code with its two
// halves by name, and the rule of which array a kind's index runs over is written
// here once.
#pragma once

#include <cstdint>

#include "base/limits.h"
#include "model/mechanism.h"

namespace zan {

/// The kind of a ParamCode.
enum ParamKind : int16_t {
  PK_E = 0,   // E of a couple (value in mV)
  PK_KE = 1,  // Ke of a couple
  PK_A = 2,   // alpha of a couple
  PK_N = 3,   // n of a couple
  PK_KF = 4,  // Kf of a reaction
  PK_KB = 5,  // Kb of a reaction
  PK_D = 6,   // D of a species
  PK_C = 7,   // conc of a species
};

/// The code as stored. It converts to and from the 16-bit field as it is, so that a
/// code read from a file keeps its bits even when it addresses nothing (negative).
struct ParamCode {
  int16_t value = 0;

  constexpr ParamCode(int16_t v = 0) : value(v) {}  // NOLINT: the stored field
  constexpr operator int16_t() const { return value; }

  /// The code of the index-th item (zero-based) of a kind.
  static constexpr ParamCode of(int index, int kind) { return ParamCode(static_cast<int16_t>(8 * index + kind)); }
  /// 0..7 for a code of 0 or more (negative codes give what C's % and / give).
  constexpr int kind() const { return value % 8; }
  constexpr int index() const { return value / 8; }
};

/// What the items of a kind are.
enum class ParamOwner { Couple, Reaction, Species };

/// E, Ke, alpha and n belong to couples, Kf and Kb to reactions, D and conc to species.
constexpr ParamOwner owner_of(int kind) {
  return kind <= PK_N ? ParamOwner::Couple : kind <= PK_KB ? ParamOwner::Reaction : ParamOwner::Species;
}

/// The array bound of a kind's index: MAX_REDOX, MAX_CHEM or MAX_SPECIES.
constexpr int capacity_of(int kind) {
  switch (owner_of(kind)) {
    case ParamOwner::Couple: return MAX_REDOX;
    case ParamOwner::Reaction: return MAX_CHEM;
    default: return MAX_SPECIES;
  }
}

/// How many items of a kind the mechanism has: nredox, nchem or nspecies.
inline int items_of(int kind, const Mechanism& mech) {
  switch (owner_of(kind)) {
    case ParamOwner::Couple: return mech.nredox;
    case ParamOwner::Reaction: return mech.nchem;
    default: return mech.nspecies;
  }
}

/// Whether a code addresses an item within the arrays (not necessarily one the
/// mechanism has): index 0 or more and below capacity_of its kind.
constexpr bool within_arrays(ParamCode c) { return c.value >= 0 && c.index() < capacity_of(c.kind()); }

}  // namespace zan
