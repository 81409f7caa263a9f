// PalmSens PSTrace session files (".pssession"): UTF-16 text holding one JSON object.
// Its "measurements" array holds one entry per measurement; each has a "method" text
// of "KEY=value" lines (METHOD_ID=cv, E_BEGIN, E_VTX1, E_VTX2, E_STEP in V,
// SCAN_RATE in V/s) and a "dataset" whose "values" are data arrays: each with a
// "description" (time, potential, current, charge), a "unit" whose "type" names the
// unit with its prefix (PalmSens.Units.Volt, PalmSens.Units.MicroAmpere) and
// "datavalues", a list of objects whose "v" is the reading. The last measurement that
// holds a potential and a current is imported.
#include <cmath>
#include <cstdlib>
#include <string>

#include "import/import_error.h"
#include "import/json_value.h"
#include "import/readers.h"
#include "import/text_lines.h"

namespace zan {

namespace {

// Factor of a PalmSens unit type to the SI unit; 0 when unknown.
double unit_factor(const JsonValue* unit) {
  const JsonValue* type = unit ? unit->get("type") : nullptr;
  if (!type || type->kind != JsonValue::String) return 0;
  std::string t = type->text;
  const std::string prefix = "PalmSens.Units.";
  if (t.rfind(prefix, 0) == 0) t = t.substr(prefix.size());
  struct Prefix {
    const char* name;
    double factor;
  };
  static const Prefix kPrefixes[] = {{"Pico", 1e-12}, {"Nano", 1e-9}, {"Micro", 1e-6}, {"Milli", 1e-3}, {"", 1}};
  for (const char* base : {"Ampere", "Volt", "Time"}) {
    for (const Prefix& pr : kPrefixes)
      if (t == std::string(pr.name) + base) return pr.factor;
  }
  return 0;
}

// The readings of a data array, converted to SI; false when one is not a number.
bool readings(const JsonValue& array, double factor, std::vector<double>& out) {
  const JsonValue* values = array.get("datavalues");
  if (!values || values->kind != JsonValue::Array) return false;
  out.clear();
  out.reserve(values->items.size());
  for (const JsonValue& item : values->items) {
    const JsonValue* v = item.get("v");
    if (!v || v->kind != JsonValue::Number || !std::isfinite(v->number)) return false;
    out.push_back(v->number * factor);
  }
  return true;
}

// The value of a "KEY=value" line of the method text; NaN when absent. The last
// occurrence counts (the technique's own block comes after the general one).
double method_value(const std::string& method, const std::string& key) {
  double v = NAN;
  for (std::string_view line : split_lines(method)) {
    line = trim(line);
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
      double x;
      if (parse_number(line.substr(key.size() + 1), false, x) == NumberField::Ok) v = x;
    }
  }
  return v;
}

std::string method_text(const std::string& method, const std::string& key) {
  std::string v;
  for (std::string_view line : split_lines(method)) {
    line = trim(line);
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=')
      v = std::string(line.substr(key.size() + 1));
  }
  return v;
}

}  // namespace

MeasuredCurve read_pssession(std::string_view text, const std::string& name) {
  JsonValue root;
  size_t where = 0;
  if (!parse_json(text, root, &where))
    import_error("Wrong PalmSens session file [%s]: no JSON at character %zu.", name.c_str(), where + 1);
  const JsonValue* measurements = root.get("measurements");
  if (!measurements || measurements->kind != JsonValue::Array || measurements->items.empty())
    import_error("No data rows in data file [%s].", name.c_str());

  for (size_t m = measurements->items.size(); m-- > 0;) {
    const JsonValue& meas = measurements->items[m];
    const JsonValue* values = meas.get("dataset") ? meas.get("dataset")->get("values") : nullptr;
    if (!values || values->kind != JsonValue::Array) continue;
    MeasuredCurve c;
    c.format = DataFormat::PalmSens;
    bool have_e = false, have_i = false;
    for (const JsonValue& array : values->items) {
      const JsonValue* d = array.get("description");
      if (!d || d->kind != JsonValue::String) continue;
      const double f = unit_factor(array.get("unit"));
      std::vector<double>* into = nullptr;
      if (d->text == "potential" && !have_e) into = &c.E, have_e = true;
      else if (d->text == "current" && !have_i) into = &c.I, have_i = true;
      else if (d->text == "time" && c.t.empty()) into = &c.t;
      if (!into) continue;
      if (f == 0) import_error("Wrong PalmSens session file [%s]: unknown unit of the %s.", name.c_str(), d->text.c_str());
      if (!readings(array, f, *into))
        import_error("Not a finite number in data file [%s], %s of measurement %zu.", name.c_str(), d->text.c_str(), m + 1);
    }
    if (!have_e || !have_i) continue;
    if (c.I.size() != c.E.size())
      import_error("Wrong PalmSens session file [%s]: %zu potentials but %zu currents.", name.c_str(), c.E.size(), c.I.size());
    if (c.t.size() != c.E.size()) c.t.clear();
    if (c.E.empty()) import_error("No data rows in data file [%s].", name.c_str());
    c.cycle.assign(c.E.size(), 1);

    const JsonValue* method = meas.get("method");
    if (method && method->kind == JsonValue::String) {
      const std::string& mt = method->text;
      const std::string id = lower(method_text(mt, "METHOD_ID"));
      c.technique_text = id;
      // Only the sweeps are read from sessions; another method is named and refused.
      if (id == "cv" || id == "lsv") c.hint = TechniqueHint::Sweep;
      else if (!id.empty()) c.hint = TechniqueHint::Other;
      HeaderValues& h = c.header;
      h.IP = method_value(mt, "E_BEGIN");
      if (c.hint == TechniqueHint::Sweep) {
        h.V1 = method_value(mt, "E_VTX1");
        h.V2 = method_value(mt, "E_VTX2");
        h.step = method_value(mt, "E_STEP");
        h.SR = method_value(mt, "SCAN_RATE");
      }
      const double area = method_value(mt, "AREA");
      if (area > 0) h.AR = area;
    }
    return c;
  }
  import_error("No %s column in data file [%s].", "potential", name.c_str());
}

}  // namespace zan
