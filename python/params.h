// Mechanism parameters named as Python writes them: the kind and the 1-based number of
// the couple, reaction or species, "E1", "Ke1", "alpha1", "n1" (couple 1), "Kf1",
// "Kb1" (reaction 1), "D2", "conc2" (species 2), in any case.
#pragma once

#include <optional>
#include <string>

#include "model/model.h"

namespace zan::python {

struct Param {
  int kind;  // ParamKind
  int item;  // 1-based couple, reaction or species
};

/// The parameter a name gives, or nothing when it is no parameter name.
std::optional<Param> find_param_name(const std::string& text);

/// The parameter a name gives; refuses (Refused) a name that gives none.
Param parse_param(const std::string& text);

/// The canonical name: "E1", "Ke1", "alpha1", ...
std::string param_key(int kind, int item);

/// Sets the parameter by the mechanism screen's rules (E in V); refuses (Refused,
/// "Command Error: ...") what they refuse, an item the mechanism has not got included.
void set_param(Model& m, const Param& p, double value);

}  // namespace zan::python
