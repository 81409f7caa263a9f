/*
 * Turns a parameter name into its kind and 1-based number and back; parse_param differs from
 * find_param_name only in throwing Refused where the other gives nothing.
 */
#include "python/params.h"

#include <strings.h>
#include <cstdlib>
#include <regex>

#include "python/bindings.h"
#include "python/sim_job.h"

namespace zan::python {

namespace {

int kind_of_name(const std::string& name) {
  static const struct {
    const char* name;
    int kind;
  } names[] = {{"e", PK_E},   {"ke", PK_KE}, {"alpha", PK_A}, {"a", PK_A},    {"n", PK_N},
               {"kf", PK_KF}, {"kb", PK_KB}, {"d", PK_D},     {"conc", PK_C}, {"c", PK_C}};
  for (const auto& n : names) {
    if (strcasecmp(n.name, name.c_str()) == 0) return n.kind;
  }
  return -1;
}

}  // namespace

std::optional<Param> find_param_name(const std::string& text) {
  // The whole text must match, with blanks or underscores allowed between letters and number: "
  // Ke_1 " gives PK_KE and 1, while "Ke" and "Ke1000" give nothing. At most three digits keep atoi
  // within int.
  static const std::regex pattern(R"(\s*([A-Za-z]+)[\s_]*([0-9]{1,3})\s*)");
  std::smatch m;
  if (!std::regex_match(text, m, pattern)) return std::nullopt;
  const int kind = kind_of_name(m[1]);
  if (kind < 0) return std::nullopt;
  return Param{kind, std::atoi(m[2].str().c_str())};
}

Param parse_param(const std::string& text) {
  if (auto p = find_param_name(text)) return *p;
  throw Refused("'" + text + "' names no parameter: E, Ke, alpha, n (of a couple), Kf, Kb " +
                "(of a reaction), D, conc (of a species), each with its number, as 'Ke1'");
}

std::string param_key(int kind, int item) { return kParamNames[kind] + std::to_string(item); }

}  // namespace zan::python
