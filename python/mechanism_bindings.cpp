// Mechanism, species, couples, reactions and the experiment for Python.
//
// Units are those of the mechanism file: potentials in V (SI and PH too), times in s,
// SR in V/s, FR in Hz, concentrations in mM, D in cm^2/s, Ke in cm/s, AR in cm^2
// (mercury flow in mg/s for a DME), RU in ohm, DL in uF, TE in degrees C. A potential
// or time that is not set (the program's "pass") is None.
//
// Every assignment follows the rule of the program's own screens: an experiment
// attribute is the parameter line of that keyword typed on the parameter screen
// (with the potentials then snapped onto the SI grid and ST, SR and NP recomputed),
// a mechanism value the command of the mechanism screen. A value a rule refuses
// raises zan.RefusedValue and changes nothing.
#include <pybind11/stl.h>

#include <strings.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "files/mechanism_file.h"
#include "model/keywords.h"
#include "python/bindings.h"
#include "python/params.h"
#include "python/refusals.h"
#include "python/sim_job.h"
#include "setup/fit_command.h"
#include "setup/screens.h"

namespace zan::python {

namespace {

// ---- text and numbers handed to the program's parser

// A number as the parser reads it back exactly.
std::string number_text(double v, const char* name) {
  // NaN and infinities are stopped here, before they could reach the parser as the words "nan" or
  // "inf".
  if (!std::isfinite(v)) throw Refused(std::string(name) + ": not a finite number");
  char text[40];
  // 17 significant digits are enough for any double to read back as the same value, so 0.1 goes
  // out as 0.10000000000000001. The longest such text, with sign and exponent, is 24 characters
  // and fits the buffer.
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

std::string value_text(std::optional<double> v, const char* name) {
  // An empty optional is Python's None and becomes the parser's word "pass"; whether the keyword
  // accepts a pass is left to set_parameter.
  return v ? number_text(*v, name) : std::string("pass");
}

// Turns the parser's word back into what the Python caller wrote, for refusal messages: CP = None
// is reported as "CP None", not "CP pass".
std::string shown(const std::string& text) { return text == "pass" ? "None" : text; }

// The derived values follow every parameter command, as on the parameter screen.
void after_command(ExperimentParameters& p) {
  // The snapping onto the SI grid is left out for CA. The order matters: potentials first, then
  // the settings derived from them, and the point count last, so that NP counts the points of the
  // final values.
  if (p.technique != Technique::CA) align_potentials(p);
  derive_settings(p);
  p.NP = count_points_rounding_times(p);
}

// One parameter line of the keyword with the value text (screen units).
void parameter_line(Model& m, int16_t keyword, const std::string& text, const char* name) {
  // The common route of most experiment attributes. A refusal throws before after_command runs, so
  // the derived values are not recomputed from a line that was not accepted.
  if (set_parameter(m, text.c_str(), keyword) != kAccepted) {
    throw Refused(
        command_error(std::string(name) + " " + shown(text), parameter_refusal(m.par, keyword, name, text)));
  }
  after_command(m.par);
}

// A 32-bit field shown in its file unit: the shortest decimal that the parameter
// line stores back as the same field (AR 0.01 rather than 0.009999999776, TE 25 rather
// than 24.999994), so that what is read can be assigned again unchanged.
template <typename Store>
double shown_value(float field, double exact, Store store) {
  // Tries ever longer decimals until one is stored back as the same field. TE 25 is held as
  // 298.149994 K, so exact is 24.999994: one digit gives 20, which stores as another field, two
  // digits give 25, which stores as the same one, and 25 is returned.
  for (int digits = 1; digits <= 17; ++digits) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", digits, exact);
    const double v = std::strtod(text, nullptr);
    if (store(v) == field) return v;
  }
  // Reached when no decimal of up to 17 digits stores back as the field; the unrounded value is
  // then the best that can be shown.
  return exact;
}

// For fields held in the unit in which they are shown: the store step is only the narrowing to 32
// bits, so a D of 1e-5f reads as 1e-05 and not as 9.99999975e-06.
double shown_float(float field) {
  return shown_value(field, field, [](double v) { return static_cast<float>(v); });
}

// Potentials and times: None is a pass.
py::object potential_of(int16_t mv) {
  // Potentials are held in whole mV with one value reserved for a pass, which must be caught
  // before the division. Otherwise -500 gives -0.5 V.
  if (mv == POTENTIAL_PASS) return py::none();
  return py::float_(mv / 1000.0);
}
py::object time_of(float s) {
  // Any negative time stands for a pass, while 0 is a time that has been set and is returned as
  // 0.0.
  if (s < 0) return py::none();
  return py::float_(shown_float(s));
}

// ---- names of the enumerations

const char* const kTechniqueNames[] = {"CV", "SWV", "CA", "SDC"};
// This table and the next two are indexed by the value of the matching enumeration, so their order
// must follow its enumerators. name_property sends only the first letter of a name to the parser,
// so the first letters within a table must also differ.
const char* const kElectrodeNames[] = {"Solid", "HMDE", "DME"};
const char* const kIrNames[] = {"None", "ResistanceEntered", "DoubleLayer"};
const char* const kApproxNames[] = {"Exact", "Fast"};

// Looks a name up without regard to case and returns its position, which callers cast to the
// enumeration or use as an index. N is deduced from the array, so a longer table needs no change
// here.
template <size_t N>
int name_index(const char* const (&names)[N], const std::string& name, const char* what) {
  for (size_t k = 0; k < N; ++k) {
    if (strcasecmp(names[k], name.c_str()) == 0) return static_cast<int>(k);
  }
  std::string known;
  // The refusal lists the whole table, for example "technique: 'XY' is none of CV, SWV, CA, SDC".
  for (size_t k = 0; k < N; ++k) known += (k ? ", " : "") + std::string(names[k]);
  throw Refused(std::string(what) + ": '" + name + "' is none of " + known);
}

// The way back from an enumeration value to its name. An index outside the table gives "?" instead
// of a read past its end.
template <size_t N>
const char* name_of(const char* const (&names)[N], int index) {
  return index >= 0 && index < static_cast<int>(N) ? names[index] : "?";
}

// ---- views into a model; each checks that its item still exists

struct SpeciesRef {
  // The shared pointer keeps the model alive for as long as Python holds the view, even after the
  // Mechanism object itself has been dropped.
  ModelPtr m;
  int index;  // zero-based
  void check() const {
    // index is never negative, as views are made from checked or new indexes, so only the upper
    // end needs a test.
    if (index >= m->mech.nspecies) throw py::index_error("species no longer in the mechanism");
  }
};

// A view names a position, not a particular couple: after a removal it shows whichever couple has
// moved into that position, and raises IndexError once the position lies past the end.
struct CoupleRef {
  ModelPtr m;
  int index;
  // Returns a reference into the model itself, so assigning through it changes the mechanism;
  // constness of the view does not extend to the model behind the pointer. Fetch it anew for each
  // access, as every call repeats the check.
  RedoxCouple& c() const {
    if (index >= m->mech.nredox) throw py::index_error("couple no longer in the mechanism");
    return m->mech.redox[index];
  }
};

struct ReactionRef {
  ModelPtr m;
  int index;
  // Works as CoupleRef::c does, for reactions. Setters that need only the check call it and drop
  // the result.
  ChemicalReaction& r() const {
    if (index >= m->mech.nchem) throw py::index_error("reaction no longer in the mechanism");
    return m->mech.chem[index];
  }
};

enum class ListKind { Species, Couples, Reactions };

// A live view of one of the three lists: it stores no items and no length, so a list taken before
// add_species shows the new species too.
struct ListRef {
  ModelPtr m;
  ListKind kind;
  int size() const {
    switch (kind) {
      case ListKind::Species: return m->mech.nspecies;
      case ListKind::Couples: return m->mech.nredox;
      default: return m->mech.nchem;
    }
  }
  // Follows Python's indexing. With three items, -1 becomes 2 and is valid, while -4 becomes -1
  // and raises IndexError, as does 3. On an empty list every index raises.
  int position(int k) const {
    const int n = size();
    if (k < 0) k += n;
    if (k < 0 || k >= n) throw py::index_error("index out of range");
    return k;
  }
  // Makes a new view on each call, so two reads of the same item are distinct Python objects that
  // refer to the same place in the model.
  py::object item(int k) const {
    k = position(k);
    switch (kind) {
      case ListKind::Species: return py::cast(SpeciesRef{m, k});
      case ListKind::Couples: return py::cast(CoupleRef{m, k});
      default: return py::cast(ReactionRef{m, k});
    }
  }
};

// ---- mechanism values by the rules of the mechanism screen

void set_value(Model& m, int kind, int item, double v) {
  // All numeric values of species, couples and reactions pass through here, whether set by an
  // attribute, an add call or set_param. item is zero-based while the message counts from 1: a
  // refused alpha of 1.5 on the first couple is quoted as "alpha 1 1.5". If the refused value is
  // not finite, number_text throws its own message instead.
  if (!set_mechanism_value(m, kind, item, v)) {
    throw Refused(command_error(
        std::string(kParamNames[kind]) + " " + std::to_string(item + 1) + " " + number_text(v, kParamNames[kind]),
        mechanism_refusal(kind, item, items_of(kind, m.mech), v)));
  }
}

// A species given by its 1-based number or by its view; lowest is 1, or 0 where
// "no species" is allowed.
int16_t species_number(const Model& m, const py::object& s, int lowest, const char* field) {
  long n;
  if (py::isinstance<SpeciesRef>(s)) {
    const SpeciesRef& ref = s.cast<const SpeciesRef&>();
    // Compares the models by address, so a species of a copy is refused too, even though its
    // number would exist here. Without this the number would silently pick an unrelated species.
    if (ref.m.get() != &m) throw Refused(std::string(field) + ": a species of another mechanism");
    n = ref.index + 1;
  } else if (s.is_none() && lowest == 0) {
    // None means "no species" only where 0 is allowed; for a couple, None goes on to the cast
    // below and fails there.
    n = 0;
  } else {
    n = s.cast<long>();
  }
  // Applies to numbers and views alike. The value is then between lowest and the species count, so
  // the narrowing to 16 bits keeps it.
  if (n < lowest || n > m.mech.nspecies) {
    throw Refused(std::string(field) + ": species " + std::to_string(n) + " is not in the mechanism (" +
                  std::to_string(lowest) + " to " + std::to_string(m.mech.nspecies) + ")");
  }
  return static_cast<int16_t>(n);
}

SpeciesRef add_species(const ModelPtr& m, double conc, double D) {
  Mechanism& mech = m->mech;
  // Tested before anything is written, since the new species takes the next slot of fixed-size
  // arrays.
  if (mech.nspecies >= MAX_SPECIES) throw Refused("A mechanism holds at most 20 species");
  // The count goes up first, so that the new index already belongs to the mechanism when set_value
  // is called for it.
  const int k = mech.nspecies++;
  // The new species starts with the keyboard entry's values; a refusal takes it back.
  m->conc[k] = 0;
  mech.D[k] = 1e-5f;
  try {
    set_value(*m, PK_C, k, conc);
    set_value(*m, PK_D, k, D);
  } catch (...) {
    // Taking the count back is enough: whatever was written to the slot lies past the end, and the
    // next add_species overwrites it with starting values.
    --mech.nspecies;
    throw;
  }
  return SpeciesRef{m, k};
}

// Appends item to the first count entries of items and sets its values by the rules of
// the mechanism screen (set_values(k) for the new index k); a refused value takes the
// item back, leaving the entry and the count as they were.
template <typename Item, size_t N, typename SetValues>
int append_item(int16_t& count, Item (&items)[N], const Item& item, SetValues set_values) {
  // The caller must have checked that there is room. With two entries, k is 2 and the count
  // becomes 3 before set_values runs, so the rules see the new entry as part of the mechanism; a
  // refusal puts the count back to 2.
  const int k = count++;
  // Saved so that a refusal restores the slot past the end as well as the count.
  const Item before = items[k];
  items[k] = item;
  try {
    set_values(k);
  } catch (...) {
    items[k] = before;
    --count;
    // Passes the original exception on, so Python sees the refusal that set_value worded.
    throw;
  }
  return k;
}

// Checks in three stages: room for a couple, then both species, then the values. The first two
// throw before the mechanism is touched, and append_item undoes the third, so a refused call
// leaves no partial couple.
CoupleRef add_couple(const ModelPtr& m, const py::object& ox, const py::object& red, int n, double E, double Ke,
                     double alpha) {
  Mechanism& mech = m->mech;
  if (mech.nredox >= MAX_REDOX) throw Refused("A mechanism holds at most 10 couples");
  RedoxCouple c;
  c.Ox = species_number(*m, ox, 1, "ox");
  c.Red = species_number(*m, red, 1, "red");
  const int k = append_item(mech.nredox, mech.redox, c, [&](int j) {
    // The values go through set_value one by one and not straight into c, so a new couple obeys
    // the same rules as a later assignment. The first refused one ends the sequence.
    set_value(*m, PK_N, j, n);
    set_value(*m, PK_E, j, E);
    set_value(*m, PK_KE, j, Ke);
    set_value(*m, PK_A, j, alpha);
  });
  return CoupleRef{m, k};
}

// Works as add_couple does, except that each of the four places may be empty: 0 or None is stored
// as species 0. Python callers must pass a but may pass 0 for it.
ReactionRef add_reaction(const ModelPtr& m, const py::object& a, const py::object& b, const py::object& c,
                         const py::object& d, double Kf, double Kb) {
  Mechanism& mech = m->mech;
  if (mech.nchem >= MAX_CHEM) throw Refused("A mechanism holds at most 10 reactions");
  ChemicalReaction r;
  r.a = species_number(*m, a, 0, "a");
  r.b = species_number(*m, b, 0, "b");
  r.c = species_number(*m, c, 0, "c");
  r.d = species_number(*m, d, 0, "d");
  const int k = append_item(mech.nchem, mech.chem, r, [&](int j) {
    set_value(*m, PK_KF, j, Kf);
    set_value(*m, PK_KB, j, Kb);
  });
  return ReactionRef{m, k};
}

// A mechanism file read into a fresh model.
ModelPtr read_model(const std::string& path) {
  // Reading into a new model means that an exception part way leaves no half-read mechanism in the
  // caller's hands.
  ModelPtr m = new_model();
  get_mechanism(*m, path);
  return m;
}

// Removes couple or reaction k; the later ones move down.
void remove_item(ListRef& list, int k) {
  // Resolves negative indexes and raises IndexError before anything moves, so the loops below can
  // rely on k being an existing item.
  k = list.position(k);
  Mechanism& mech = list.m->mech;
  switch (list.kind) {
    case ListKind::Species:
      throw Refused("Species cannot be removed: couples and reactions refer to them by number");
    case ListKind::Couples:
      // Closes the gap by copying each later couple one place down. Removing the first of three
      // copies the second to place 0 and the third to place 1, then the count drops to 2. The
      // bound j + 1 keeps the last copy inside the list.
      for (int j = k; j + 1 < mech.nredox; ++j) mech.redox[j] = mech.redox[j + 1];
      --mech.nredox;
      break;
    case ListKind::Reactions:
      // The same shift for reactions; for the last reaction the loop does nothing and only the
      // count changes.
      for (int j = k; j + 1 < mech.nchem; ++j) mech.chem[j] = mech.chem[j + 1];
      --mech.nchem;
      break;
  }
}

// ---- text

std::string species_text(int16_t s) { return s == 0 ? std::string("0") : "[" + std::to_string(s) + "]"; }

// k must be a valid zero-based index; callers check it first. The formal potential is held in mV
// and shown in V, so a couple may print as "Couple(1: [1] + 1e- <=> [2], E=-0.500 V, Ke=10000,
// alpha=0.5)".
std::string repr_couple(const Model& m, int k) {
  const RedoxCouple& c = m.mech.redox[k];
  char text[160];
  std::snprintf(text, sizeof text, "Couple(%d: %s + %de- <=> %s, E=%.3f V, Ke=%g cm/s, alpha=%g)", k + 1,
                species_text(c.Ox).c_str(), c.n, species_text(c.Red).c_str(), c.E / 1000.0, c.Ke, c.alpha);
  return text;
}

// An empty place prints as a bare 0, so a first-order step reads "Reaction(1: [1] + 0 <=> [2] + 0,
// Kf=1, Kb=0)".
std::string repr_reaction(const Model& m, int k) {
  const ChemicalReaction& r = m.mech.chem[k];
  char text[160];
  std::snprintf(text, sizeof text, "Reaction(%d: %s + %s <=> %s + %s, Kf=%g, Kb=%g)", k + 1,
                species_text(r.a).c_str(), species_text(r.b).c_str(), species_text(r.c).c_str(),
                species_text(r.d).c_str(), r.Kf, r.Kb);
  return text;
}

std::string repr_species(const Model& m, int k) {
  char text[100];
  // The six digits of %g already hide the 32-bit rounding of D, so shown_float is not needed here.
  std::snprintf(text, sizeof text, "Species(%d: conc=%g mM, D=%g cm2/s)", k + 1, m.conc[k],
                static_cast<double>(m.mech.D[k]));
  return text;
}

// Puts the technique and point count on the first line, then one indented line per species, couple
// and reaction; an empty mechanism gives the first line alone.
std::string repr_mechanism(const Model& m) {
  std::string s =
      "Mechanism(" + std::string(technique_name(m.par.technique)) + ", NP " + std::to_string(m.par.NP) + ")";
  for (int k = 0; k < m.mech.nspecies; ++k) s += "\n  " + repr_species(m, k);
  for (int k = 0; k < m.mech.nredox; ++k) s += "\n  " + repr_couple(m, k);
  for (int k = 0; k < m.mech.nchem; ++k) s += "\n  " + repr_reaction(m, k);
  return s;
}

// ---- the experiment: one property per keyword

using Getter = py::object (*)(const ExperimentParameters&);

// A property that takes a potential in V (None: pass).
void potential_property(py::class_<ExperimentRef>& c, const char* name, int16_t keyword, Getter get,
                        const char* doc) {
  // get is a plain function pointer, so the getters passed in cannot capture anything. name is
  // captured as a pointer and used long after this call returns, so it has to be a string literal
  // or otherwise outlive the module.
  c.def_property(
      name, [get](const ExperimentRef& e) { return get(e.p()); },
      [keyword, name](const ExperimentRef& e, std::optional<double> v) {
        parameter_line(*e.m, keyword, value_text(v, name), name);
      },
      doc);
}

// A property that takes a plain number in the screen's unit (None: pass, where the
// keyword allows it).
void number_property(py::class_<ExperimentRef>& c, const char* name, int16_t keyword, Getter get, double to_screen,
                     const char* doc) {
  c.def_property(
      name, [get](const ExperimentRef& e) { return get(e.p()); },
      [keyword, name, to_screen](const ExperimentRef& e, std::optional<double> v) {
        // Converts from the attribute's unit to that of the parameter line: SI = 0.005 V with a
        // factor of 1000 is sent as "5". None skips the step and is sent as a pass.
        if (v) *v *= to_screen;
        parameter_line(*e.m, keyword, value_text(v, name), name);
      },
      doc);
}

// A property that takes one of the names; the parameter line gets its first letter.
template <size_t N>
void name_property(py::class_<ExperimentRef>& c, const char* name, int16_t keyword, Getter get,
                   const char* const (&names)[N], const char* doc) {
  // names is captured by reference, which holds only because the tables live for the whole
  // program; a local array would be gone when Python assigns the property.
  c.def_property(
      name, [get](const ExperimentRef& e) { return get(e.p()); },
      [keyword, name, &names](const ExperimentRef& e, const std::string& v) {
        // An unknown name is refused here with the list of names, before the parser sees it. A
        // known one is cut to its first letter, so 'hmde' is sent as "H".
        const int k = name_index(names, v, name);
        parameter_line(*e.m, keyword, std::string(1, names[k][0]), name);
      },
      doc);
}

void bind_experiment(py::module_& module) {
  py::class_<ExperimentRef> c(module, "Experiment", R"doc(
The experiment of a mechanism: one attribute per parameter keyword, in the units of
the mechanism file (potentials in V, SI and PH too; times in s; RU in ohm, DL in uF,
TE in degrees C). A potential or time that is not set is None.

Assigning an attribute is typing that keyword's line on ZAN's parameter screen: the
same rules apply (IP moves FP with it while the two are equal, passing V1 makes a
one-leg scan, setting V2 a three-leg one, ...), the potentials are then snapped onto
the SI grid and ST (CV, SWV), SR (SDC) and NP are recomputed. A refused value raises
zan.RefusedValue and changes nothing.)doc");

  // A technique is selected directly and not by a parameter line with a value. name_index throws
  // before select_technique runs, so an unknown name changes nothing, and the derived values are
  // recomputed for the new technique.
  c.def_property(
      "technique",
      [](const ExperimentRef& e) { return name_of(kTechniqueNames, static_cast<int>(e.p().technique)); },
      [](const ExperimentRef& e, const std::string& v) {
        select_technique(e.p(), static_cast<Technique>(name_index(kTechniqueNames, v, "technique")));
        after_command(e.p());
      },
      "'CV', 'SWV', 'CA' or 'SDC'. Switching to CA sets one cycle and, without a step, a step\n"
      "1 mV above IP held for 1 s; every technique but CV acquires with AM 4.");
  // The model holds the comment in code page 437 while pybind11 exchanges strings as UTF-8, so
  // both directions convert.
  c.def_property(
      "comment", [](const ExperimentRef& e) { return from_cp437(e.p().CO); },
      [](const ExperimentRef& e, const std::string& v) { parameter_line(*e.m, KW_CO, to_cp437(v), "CO"); },
      "CO: the comment, at most 66 characters (code page 437), ending at a line end.");
  c.def_property_readonly(
      "date", [](const ExperimentRef& e) { return std::string(e.p().date); },
      "DR: date stamp of the file, month-day-year.");
  c.def_property_readonly(
      "time", [](const ExperimentRef& e) { return std::string(e.p().time); }, "TR: time stamp of the file.");

  potential_property(
      c, "CP", KW_CP, [](const ExperimentParameters& p) { return potential_of(p.CP); },
      "Condition potential, V (None: pass).");
  number_property(
      c, "CT", KW_CT, [](const ExperimentParameters& p) { return time_of(p.CT); }, 1,
      "Condition time, s (None: pass); above 0 holds CP before the experiment.");
  number_property(
      c, "ET", KW_ET, [](const ExperimentParameters& p) { return time_of(p.ET); }, 1,
      "Equilibration time, s (None: pass); above 0 holds IP before the experiment.");
  // The float is wrapped in py::object because the lambda must convert to a Getter, whose return
  // type has to match exactly.
  number_property(
      c, "SI", KW_SI, [](const ExperimentParameters& p) { return py::object(py::float_(p.SI / 1000.0)); }, 1000,
      "Scan increment, V (stored in whole mV, at least 1 mV).");
  number_property(
      c, "SR", KW_SR, [](const ExperimentParameters& p) { return py::object(py::float_(p.SR)); }, 1,
      "Scan rate, V/s (above 0). For CV it sets ST = SI / SR; for SDC it follows from ST.");
  // Does not use parameter_line, since that would read the number in ms. The result of number_text
  // is dropped: it is called only to refuse NaN and infinities before the field is written.
  c.def_property(
      "ST", [](const ExperimentRef& e) { return e.p().ST; },
      [](const ExperimentRef& e, double v) {
        // Seconds as the files hold it; on the screen the same rule takes ms.
        number_text(v, "ST");
        e.p().ST = v;
        after_command(e.p());
      },
      "Step time, s (for CA the time per point). Follows from SR for CV and from FR for SWV.");
  // Puts the same property object under a second name on the class, so reading or setting TP is
  // reading or setting ST.
  c.attr("TP") = c.attr("ST");
  number_property(
      c, "FR", KW_FR, [](const ExperimentParameters& p) { return py::object(py::float_(p.FR)); }, 1,
      "Square-wave frequency, Hz; ST = 1 / FR for SWV.");
  number_property(
      c, "PH", KW_PH, [](const ExperimentParameters& p) { return py::object(py::float_(p.PH / 1000.0)); }, 1000,
      "Square-wave pulse height, V (stored in whole mV).");
  // The return type is spelled out because the branches give strings and an integer. The three
  // named modes are tested first, so their internal codes do not show up as numbers.
  c.def_property(
      "AM",
      [](const ExperimentRef& e) -> py::object {
        if (e.p().AM == AM_ALL) return py::str("All");
        if (e.p().AM == AM_RAMP) return py::str("Ramp");
        if (e.p().AM == AM_LINEAR) return py::str("Linear");
        return py::int_(e.p().AM);
      },
      [](const ExperimentRef& e, const py::object& v) {
        std::string text;
        if (py::isinstance<py::str>(v)) {
          const std::string s = v.cast<std::string>();
          // Only the three names are accepted as text; a digit in quotes such as '2' is refused,
          // while the integer 2 is taken.
          if (strcasecmp(s.c_str(), "All") != 0 && strcasecmp(s.c_str(), "Ramp") != 0 &&
              strcasecmp(s.c_str(), "Linear") != 0)
            throw Refused("AM: '" + s + "' is none of All, Ramp and Linear");
          text = s;
        } else {
          const long k = v.cast<long>();
          // Limits the integer before it becomes text; parameter_line still applies the keyword's
          // own rule to what passes.
          if (k < 0 || k > 5) throw Refused("AM: " + std::to_string(k) + " is not 0 to 5");
          text = std::to_string(k);
        }
        parameter_line(*e.m, KW_AM, text, "AM");
      },
      "Acquisition mode of CV: 'All' (four points per step), 1 to 4 (one point at the end\n"
      "of that quarter of the step), 'Ramp' (the mean of the four), 'Linear' (a linear\n"
      "sweep: the potential moves at every time step, each point taken as the sweep\n"
      "reaches its potential). Other techniques: 4.");
  // Has no setter because after_command recomputes NP after each accepted change, which would
  // overwrite an assigned value.
  c.def_property_readonly(
      "NP", [](const ExperimentRef& e) { return e.p().NP; },
      "Number of simulated points (derived; at most 4000 for a run).");
  // Takes an integer and not an optional, so None is rejected by the argument conversion and never
  // becomes a pass.
  c.def_property(
      "NI", [](const ExperimentRef& e) { return e.p().NI; },
      [](const ExperimentRef& e, long v) { parameter_line(*e.m, KW_NI, std::to_string(v), "NI"); },
      "Time steps per potential step; raised to what the technique and the chemistry need\n"
      "(and to a multiple of 4) when set and before every run.");
  name_property(
      c, "WE", KW_WE,
      [](const ExperimentParameters& p) {
        return py::object(py::str(name_of(kElectrodeNames, static_cast<int>(p.WE))));
      },
      kElectrodeNames, "Working electrode: 'Solid', 'HMDE' or 'DME'.");
  name_property(
      c, "AP", KW_AP,
      [](const ExperimentParameters& p) {
        return py::object(py::str(name_of(kApproxNames, static_cast<int>(p.AP))));
      },
      kApproxNames, "Chemistry approximation: 'Exact' or 'Fast'.");
  // The area is a 32-bit field, so it is read through shown_float: after AR = 0.01 the attribute
  // gives 0.01 again.
  number_property(
      c, "AR", KW_AR, [](const ExperimentParameters& p) { return py::object(py::float_(shown_float(p.AR))); }, 1,
      "Electrode area, cm2 (for a DME the mercury flow, mg/s); above 0.");
  c.attr("MF") = c.attr("AR");
  potential_property(
      c, "IP", KW_IP, [](const ExperimentParameters& p) { return potential_of(p.IP); },
      "Initial potential, V; FP moves with it while the two are equal.");
  potential_property(
      c, "V1", KW_V1, [](const ExperimentParameters& p) { return potential_of(p.V1); },
      "Vertex 1, V (None: a one-leg scan). For CA: E1, the first step potential.");
  // Reads the same field as V1 but sends its own keyword, so it is a separate property and not an
  // alias such as MF. T1 and E2 pair with VD and V2 in the same way.
  potential_property(
      c, "E1", KW_E1, [](const ExperimentParameters& p) { return potential_of(p.V1); },
      "CA: first step potential, V (the same setting as V1).");
  number_property(
      c, "VD", KW_VD, [](const ExperimentParameters& p) { return time_of(p.VD); }, 1,
      "Vertex delay, s (None: pass). For CA: T1, the first acquisition time.");
  number_property(
      c, "T1", KW_T1, [](const ExperimentParameters& p) { return time_of(p.VD); }, 1,
      "CA: first acquisition time, s (the same setting as VD).");
  potential_property(
      c, "V2", KW_V2, [](const ExperimentParameters& p) { return potential_of(p.V2); },
      "Vertex 2, V (None: pass). For CA: E2, the second step potential.");
  potential_property(
      c, "E2", KW_E2, [](const ExperimentParameters& p) { return potential_of(p.V2); },
      "CA: second step potential, V (the same setting as V2).");
  potential_property(
      c, "FP", KW_FP, [](const ExperimentParameters& p) { return potential_of(p.FP); }, "Final potential, V.");
  number_property(
      c, "T2", KW_T2, [](const ExperimentParameters& p) { return time_of(p.T2); }, 1,
      "CA: second acquisition time, s (None: one step only).");
  // The assigned number arrives as a double, but a whole one prints without a decimal point, so 3
  // is sent as "3".
  number_property(
      c, "NC", KW_NC, [](const ExperimentParameters& p) { return py::object(py::int_(p.NC)); }, 1,
      "Number of cycles (1 for CA).");
  number_property(
      c, "SC", KW_SC, [](const ExperimentParameters& p) { return py::object(py::int_(p.SC)); }, 1,
      "Cycle to store (1 for CA).");
  name_property(
      c, "IR", KW_IR,
      [](const ExperimentParameters& p) { return py::object(py::str(name_of(kIrNames, static_cast<int>(p.IR)))); },
      kIrNames, "Ohmic drop: 'None', 'ResistanceEntered' (RU) or 'DoubleLayer' (RU and DL).");
  // The field holds 1000 times the value in ohm, so 100 ohm is stored as 100000. The lambda must
  // round just as the parameter line does, or the decimal found might not store back as the same
  // field.
  number_property(
      c, "RU", KW_RU,
      [](const ExperimentParameters& p) {
        return py::object(
            py::float_(shown_value(p.RU, p.RU / 1000.0, [](double v) { return static_cast<float>(v * 1000.0); })));
      },
      1, "Uncompensated resistance, ohm.");
  // Here the field is the shown value divided by a million, so 20 uF is held as 2e-5. The store
  // step divides where the display multiplies, as the two can differ in the last bit.
  number_property(
      c, "DL", KW_DL,
      [](const ExperimentParameters& p) {
        return py::object(
            py::float_(shown_value(p.DL, p.DL * 1e6, [](double v) { return static_cast<float>(v / 1000000.0); })));
      },
      1, "Double-layer capacitance, uF.");
  // The offset of 273.15 makes the stored number larger than the shown one and costs it digits,
  // which is why the raw difference for 25 degrees is 24.999994 and needs shown_value.
  number_property(
      c, "TE", KW_TE,
      [](const ExperimentParameters& p) {
        return py::object(
            py::float_(shown_value(p.TE, p.TE - 273.15, [](double v) { return static_cast<float>(v + 273.15); })));
      },
      1, "Temperature, degrees C (held in kelvin).");
  number_property(
      c, "AC", KW_AC, [](const ExperimentParameters& p) { return py::object(py::float_(p.AC)); }, 1,
      "Accuracy target, % of the peak current (CA: of the first sample): NI is chosen\n"
      "so that the estimated discretisation error stays below it, and the curve's\n"
      "accuracy states the estimate. 0 or None: off (NI by its rule).");
  c.def_property_readonly(
      "segments", [](const ExperimentRef& e) { return e.p().segments; },
      "Legs of the programme (1 to 3; CA: 2 one step, 3 two steps), set by V1, V2, T2.");
  c.def(
      "command",
      [](const ExperimentRef& e, const std::string& line) {
        const char* cursor = line.c_str();
        // Moves cursor past the keyword it finds, so that cursor then points at the value text; a
        // negative result means that no keyword matched.
        const int16_t keyword = match_keyword(cursor, ParameterKeywords);
        // Technique names are keywords without a value. The subtraction relies on KW_CV to KW_SDC
        // being consecutive and in the order of the Technique enumerators.
        if (keyword >= KW_CV && keyword <= KW_SDC) {
          select_technique(e.p(), static_cast<Technique>(keyword - KW_CV));
          after_command(e.p());
          return;
        }
        if (set_parameter(*e.m, cursor, keyword) != kAccepted) {
          // Made only for the message: a copy of the value without its leading blanks, since
          // cursor still points at the text after the keyword.
          std::string value = cursor;
          while (!value.empty() && value[0] == ' ') value.erase(0, 1);
          // The range test comes first because keyword is then used as an index into
          // ParameterKeywords.
          const std::string why = keyword < 0 || keyword >= KW_COUNT
                                      ? "no parameter keyword begins the line"
                                      : parameter_refusal(e.p(), keyword, ParameterKeywords[keyword], value);
          throw Refused(command_error(line, why));
        }
        after_command(e.p());
      },
      py::arg("line"),
      "Runs one line as typed on ZAN's parameter screen, in the screen's units (SI and PH\n"
      "in mV, ST in ms): 'SR 0.1', 'TE 37', 'SWV', 'V2 p'. RUN and NP are refused.");
  c.def("__repr__", [](const ExperimentRef& e) {
    const ExperimentParameters& p = e.p();
    char text[200];
    // Potentials are converted to V for display while SI stays in mV, as held; snprintf cuts the
    // text at the buffer's size if it should grow.
    std::snprintf(text, sizeof text, "Experiment(%s, IP=%.3f V, NP=%d, SI=%d mV, ST=%g s)",
                  name_of(kTechniqueNames, static_cast<int>(p.technique)), p.IP / 1000.0, p.NP, p.SI, p.ST);
    return std::string(text);
  });
}

// ---- the mechanism and its parts

void bind_parts(py::module_& module) {
  py::class_<SpeciesRef>(module, "Species",
                         "One species of a mechanism; its number (1-based) names it in couples and reactions.")
      .def_property_readonly("number",
                             [](const SpeciesRef& s) {
                               // Each accessor of the view checks first, because the lines after
                               // it use index on the arrays directly.
                               s.check();
                               return s.index + 1;
                             })
      .def_property(
          "conc",
          [](const SpeciesRef& s) {
            s.check();
            return s.m->conc[s.index];
          },
          [](const SpeciesRef& s, double v) {
            s.check();
            set_value(*s.m, PK_C, s.index, v);
          },
          "Initial concentration, mM (0 or more).")
      .def_property(
          "D",
          [](const SpeciesRef& s) {
            s.check();
            // Read back through shown_float, so that a value assigned as 1e-5 is returned as 1e-05
            // and can be assigned again unchanged.
            return shown_float(s.m->mech.D[s.index]);
          },
          [](const SpeciesRef& s, double v) {
            s.check();
            set_value(*s.m, PK_D, s.index, v);
          },
          "Diffusion coefficient, cm2/s (above 0; held as a 32-bit real).")
      .def("__repr__", [](const SpeciesRef& s) {
        s.check();
        return repr_species(*s.m, s.index);
      });

  // The ox and red setters store a number only after species_number has accepted it, so a refusal
  // leaves the old species in place. The numeric setters go through set_value and its rules.
  py::class_<CoupleRef>(module, "Couple", "A heterogeneous step Ox + n e- <=> Red.")
      .def_property(
          "ox", [](const CoupleRef& r) { return r.c().Ox; },
          [](const CoupleRef& r, const py::object& s) { r.c().Ox = species_number(*r.m, s, 1, "ox"); },
          "Species number of the oxidised form (or its Species).")
      .def_property(
          "red", [](const CoupleRef& r) { return r.c().Red; },
          [](const CoupleRef& r, const py::object& s) { r.c().Red = species_number(*r.m, s, 1, "red"); },
          "Species number of the reduced form (or its Species).")
      .def_property(
          "n", [](const CoupleRef& r) { return r.c().n; },
          [](const CoupleRef& r, long v) {
            // Called for its check alone: set_value gets the bare index and would otherwise be
            // handed one past the end of the list.
            r.c();
            set_value(*r.m, PK_N, r.index, static_cast<double>(v));
          },
          "Electrons, 1 or more.")
      .def_property(
          "E", [](const CoupleRef& r) { return r.c().E / 1000.0; },
          [](const CoupleRef& r, double v) {
            // The value is passed on in V, although the getter divides a field in mV: set_value
            // takes the file's unit, and -0.5 is held as -500.
            r.c();
            set_value(*r.m, PK_E, r.index, v);
          },
          "Formal potential, V (-30 to 30; held in whole mV).")
      .def_property(
          "Ke", [](const CoupleRef& r) { return r.c().Ke; },
          [](const CoupleRef& r, double v) {
            r.c();
            set_value(*r.m, PK_KE, r.index, v);
          },
          "Heterogeneous rate constant, cm/s (above 0).")
      .def_property(
          "alpha", [](const CoupleRef& r) { return r.c().alpha; },
          [](const CoupleRef& r, double v) {
            r.c();
            set_value(*r.m, PK_A, r.index, v);
          },
          "Transfer coefficient, between 0 and 1.")
      .def("__repr__", [](const CoupleRef& r) {
        r.c();
        return repr_couple(*r.m, r.index);
      });

  // Builds the getter and setter for one of the four species places from a pointer to member, so
  // a, b, c and d share one rule. field and name are captured by value, because the lambdas
  // outlive the loop that creates them. The lowest number is 0, so a place can be emptied with 0
  // or None.
  auto species_field = [](int16_t ChemicalReaction::*field, const char* name) {
    return std::make_pair([field](const ReactionRef& r) { return r.r().*field; },
                          [field, name](const ReactionRef& r, const py::object& s) {
                            r.r().*field = species_number(*r.m, s, 0, name);
                          });
  };
  py::class_<ReactionRef> reaction(module, "Reaction",
                                   "A homogeneous reaction a + b <=> c + d; species number 0 is none.");
  for (auto [field, name] : {std::pair{&ChemicalReaction::a, "a"}, std::pair{&ChemicalReaction::b, "b"},
                             std::pair{&ChemicalReaction::c, "c"}, std::pair{&ChemicalReaction::d, "d"}}) {
    auto [get, set] = species_field(field, name);
    reaction.def_property(name, get, set, "Species number (0: none) or its Species.");
  }
  reaction
      .def_property(
          "Kf", [](const ReactionRef& r) { return r.r().Kf; },
          [](const ReactionRef& r, double v) {
            // As with couples, the call makes sure that the reaction still exists before its index
            // is used.
            r.r();
            set_value(*r.m, PK_KF, r.index, v);
          },
          "Forward rate constant, 1/s (1/(mM s) when second order); 0 or more.")
      .def_property(
          "Kb", [](const ReactionRef& r) { return r.r().Kb; },
          [](const ReactionRef& r, double v) {
            r.r();
            set_value(*r.m, PK_KB, r.index, v);
          },
          "Backward rate constant; 0 or more.")
      .def("__repr__", [](const ReactionRef& r) {
        r.r();
        return repr_reaction(*r.m, r.index);
      });

  py::class_<ListRef>(module, "ItemList", "The species, couples or reactions of a mechanism, in order.")
      .def("__len__", &ListRef::size)
      .def("__getitem__", &ListRef::item)
      .def(
          "__delitem__", [](ListRef& l, int k) { remove_item(l, k); },
          "Removes a couple or a reaction; the later ones move down.")
      .def("__iter__",
           [](const ListRef& l) {
             // Collects the views before the loop in Python starts, so deleting items while
             // iterating does not shift the sequence; a view whose position no longer exists
             // raises IndexError when it is used.
             py::list items;
             for (int k = 0; k < l.size(); ++k) items.append(l.item(k));
             return py::iter(items);
           })
      .def("__repr__", [](const ListRef& l) {
        std::string s = "[";
        // Reuses the repr of each item through Python, with a comma before all but the first; an
        // empty list gives "[]".
        for (int k = 0; k < l.size(); ++k) s += (k ? ", " : "") + py::repr(l.item(k)).cast<std::string>();
        return s + "]";
      });
}

}  // namespace

// Param counts its items from 1, as the files and messages do, and set_value from 0. A refused
// value throws as it does for an attribute.
void set_param(Model& m, const Param& p, double value) { set_value(m, p.kind, p.item - 1, value); }

// The mask keeps the index within the four names whatever value t holds, so this lookup has no "?"
// case as name_of has.
const char* technique_name(Technique t) { return kTechniqueNames[static_cast<int>(t) & 3]; }

// Indexed by the PK_ kinds in set_value, so the order must match their numbering; a swap would
// leave the values right but name the wrong one in refusals.
const char* const kParamNames[8] = {"E", "Ke", "alpha", "n", "Kf", "Kb", "D", "conc"};

// The common start of an empty, a read and a copied mechanism. It returns a shared pointer because
// the views handed to Python share ownership of the model.
ModelPtr new_model() {
  auto m = std::make_shared<Model>();
  m->par.NI = 1;
  m->mode = FileKind::Mechanism;
  return m;
}

// The result is a separate model: views of the original keep pointing to the original, and its
// species are refused by the copy's add_couple and add_reaction, which then need the copy's own
// species or plain numbers.
ModelPtr copy_model(const Model& m) {
  ModelPtr c = new_model();
  copy_working_set(m, *c);
  return c;
}

void bind_mechanism(py::module_& module) {
  // The experiment and the parts are registered before Mechanism, whose methods return them, so
  // that the generated signatures show their Python names.
  bind_experiment(module);
  bind_parts(module);

  // ModelPtr is the holder type, which lets the properties below receive the shared pointer itself
  // and pass it on to their views.
  py::class_<Model, ModelPtr>(module, "Mechanism", R"doc(
A reaction mechanism and its experiment: what a ZAN mechanism file (.mec) holds.

    m = zan.Mechanism()                     # no species, the default CV
    A = m.add_species(conc=1.0, D=1e-5)     # species 1
    B = m.add_species(conc=0.0)             # species 2
    m.add_couple(A, B, n=1, E=-0.5, Ke=1e4, alpha=0.5)
    m.experiment.SR = 0.1
    m.write("revers.mec")

Values follow the rules of ZAN's screens; a refused one raises zan.RefusedValue.)doc")
      .def(py::init(&new_model), "An empty mechanism with the program's default experiment.")
      .def_static("read", &read_model, py::arg("path"),
                  "Reads a mechanism file (.mec); an Analysis section is read and checked but not kept.")
      .def(
          "write", [](const Model& m, const std::string& path) { put_mechanism(m, path); }, py::arg("path"),
          "Writes the mechanism file as ZAN does (through a temporary file renamed over it).")
      .def("copy", &copy_model, "An independent copy of the mechanism and its experiment.")
      .def_property_readonly("experiment", [](const ModelPtr& m) { return ExperimentRef{m}; })
      .def_property_readonly("species",
                             [](const ModelPtr& m) {
                               // Each access makes a new view and copies no data, so changes made
                               // through it reach this mechanism.
                               return ListRef{m, ListKind::Species};
                             })
      .def_property_readonly("couples",
                             [](const ModelPtr& m) {
                               return ListRef{m, ListKind::Couples};
                             })
      .def_property_readonly("reactions",
                             [](const ModelPtr& m) {
                               return ListRef{m, ListKind::Reactions};
                             })
      .def("add_species", &add_species, py::arg("conc"), py::arg("D") = 1e-5,
           "Adds a species (conc in mM, D in cm2/s) and returns it; its number is len(species).")
      .def("add_couple", &add_couple, py::arg("ox"), py::arg("red"), py::arg("n") = 1, py::arg("E") = 0.0,
           py::arg("Ke") = 1e4, py::arg("alpha") = 0.5,
           "Adds the couple ox + n e- <=> red (species numbers or Species; E in V, Ke in cm/s).")
      .def("add_reaction", &add_reaction, py::arg("a"), py::arg("b") = 0, py::arg("c") = 0, py::arg("d") = 0,
           py::arg("Kf") = 0.0, py::arg("Kb") = 0.0,
           "Adds the reaction a + b <=> c + d (species numbers, 0 or None for none).")
      .def("__repr__", [](const Model& m) { return repr_mechanism(m); });

  module.def("read_mechanism", &read_model, py::arg("path"),
             "Reads a mechanism file (.mec): the same as Mechanism.read(path).");
}

}  // namespace zan::python
