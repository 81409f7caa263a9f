// PalmSens PSTrace session files (".pssession"): UTF-16 text holding one JSON object.
// Its "measurements" array holds one entry per measurement; each has a "method" text
// of "KEY=value" lines (METHOD_ID=cv, E_BEGIN, E_VTX1, E_VTX2, E_STEP in V,
// SCAN_RATE in V/s) and a "dataset" whose "values" are data arrays: each with a
// "description" (time, potential, current, charge), a "unit" whose "type" names the
// unit with its prefix (PalmSens.Units.Volt, PalmSens.Units.MicroAmpere) and
// "datavalues", a list of objects whose "v" is the reading. A session may hold several
// measurements: the last that holds a potential and a current is imported unless
// another is asked for.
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

// The data arrays of one measurement; nullptr when it has none.
const JsonValue* data_arrays(const JsonValue& meas) {
  const JsonValue* dataset = meas.get("dataset");
  const JsonValue* values = dataset ? dataset->get("values") : nullptr;
  return values && values->kind == JsonValue::Array ? values : nullptr;
}

// The first data array of a description ("potential", "current", "time"), or nullptr.
const JsonValue* data_array(const JsonValue& meas, const char* description) {
  const JsonValue* values = data_arrays(meas);
  if (!values) return nullptr;
  for (const JsonValue& array : values->items) {
    const JsonValue* d = array.get("description");
    if (d && d->kind == JsonValue::String && d->text == description) return &array;
  }
  return nullptr;
}

// What the list of measurements shows of one: its title and method, the range of its
// potentials and its rows (none without both a potential and a current).
MeasurementSummary summary_of(const JsonValue& meas) {
  MeasurementSummary s;
  const JsonValue* title = meas.get("title");
  if (title && title->kind == JsonValue::String) s.title = title->text;
  const JsonValue* method = meas.get("method");
  if (method && method->kind == JsonValue::String) {
    const std::string id = lower(method_text(method->text, "METHOD_ID"));
    if (!id.empty() && lower(s.title) != id) s.title += s.title.empty() ? id : " (" + id + ")";
  }
  const JsonValue* e = data_array(meas, "potential");
  std::vector<double> E;
  if (e && data_array(meas, "current") && readings(*e, std::fabs(unit_factor(e->get("unit"))), E)) {
    s.rows = E.size();
    potential_range(E, 0, E.size(), s);
  }
  return s;
}

// The rows and the method's programme of one measurement (number m, 1-based, for
// messages); false when it holds no potential and current.
bool read_measurement(const JsonValue& meas, size_t m, const std::string& name, MeasuredCurve& c) {
  const JsonValue* values = data_arrays(meas);
  if (!values) return false;
  c.format = DataFormat::PalmSens;
  bool have_e = false, have_i = false;
  for (const JsonValue& array : values->items) {
    const JsonValue* d = array.get("description");
    if (!d || d->kind != JsonValue::String) continue;
    const double f = unit_factor(array.get("unit"));
    std::vector<double>* into = nullptr;
    if (d->text == "potential" && !have_e)
      into = &c.E, have_e = true;
    else if (d->text == "current" && !have_i)
      into = &c.I, have_i = true;
    else if (d->text == "time" && c.t.empty())
      into = &c.t;
    if (!into) continue;
    if (f == 0)
      import_error("Wrong PalmSens session file [%s]: unknown unit of the %s.", name.c_str(), d->text.c_str());
    if (!readings(array, f, *into))
      import_error("Not a finite number in data file [%s], %s of measurement %zu.", name.c_str(), d->text.c_str(),
                   m);
  }
  if (!have_e || !have_i) return false;
  if (c.I.size() != c.E.size())
    import_error("Wrong PalmSens session file [%s]: %zu potentials but %zu currents.", name.c_str(), c.E.size(),
                 c.I.size());
  if (c.t.size() != c.E.size()) c.t.clear();
  if (c.E.empty()) import_error("No data rows in data file [%s].", name.c_str());
  c.cycle.assign(c.E.size(), 1);

  const JsonValue* method = meas.get("method");
  if (method && method->kind == JsonValue::String) {
    const std::string& mt = method->text;
    const std::string id = lower(method_text(mt, "METHOD_ID"));
    c.technique_text = id;
    // Only the sweeps are read from sessions; another method is named and refused.
    if (id == "cv" || id == "lsv")
      c.hint = TechniqueHint::Sweep;
    else if (!id.empty())
      c.hint = TechniqueHint::Other;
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
  return true;
}

}  // namespace

// The JSON of a session without what some PSTrace versions write around it: a stray
// byte-order mark (U+FEFF, in UTF-8 after decoding), NUL padding and blanks.
std::string_view session_json(std::string_view text) {
  static constexpr std::string_view kMark = "\xEF\xBB\xBF";
  for (;;) {
    if (text.size() >= kMark.size() && text.substr(0, kMark.size()) == kMark)
      text.remove_prefix(kMark.size());
    else if (!text.empty() && (text.front() == '\0' || text.front() == ' ' || text.front() == '\t' ||
                               text.front() == '\r' || text.front() == '\n'))
      text.remove_prefix(1);
    else
      break;
  }
  for (;;) {
    if (text.size() >= kMark.size() && text.substr(text.size() - kMark.size()) == kMark)
      text.remove_suffix(kMark.size());
    else if (!text.empty() && (text.back() == '\0' || text.back() == ' ' || text.back() == '\t' ||
                               text.back() == '\r' || text.back() == '\n'))
      text.remove_suffix(1);
    else
      break;
  }
  return text;
}

MeasuredCurve read_pssession(std::string_view whole, const std::string& name, int asked) {
  // A fault is placed in the file's own text: past what was trimmed off its start.
  const std::string_view text = session_json(whole);
  const size_t lead = static_cast<size_t>(text.data() - whole.data());
  JsonValue root;
  size_t where = 0;
  if (!parse_json(text, root, &where))
    import_error("Wrong PalmSens session file [%s]: no JSON at character %zu.", name.c_str(), lead + where + 1);
  const JsonValue* measurements = root.get("measurements");
  if (!measurements || measurements->kind != JsonValue::Array || measurements->items.empty())
    import_error("No data rows in data file [%s].", name.c_str());
  const std::vector<JsonValue>& all = measurements->items;
  std::vector<MeasurementSummary> list;
  for (const JsonValue& meas : all) list.push_back(summary_of(meas));
  const std::string numbers = all.size() == 1 ? "1" : "1 to " + std::to_string(all.size());

  MeasuredCurve c;
  if (asked != 0) {
    const int m = choose_measurement(all.size(), asked, name);
    if (!read_measurement(all[static_cast<size_t>(m - 1)], static_cast<size_t>(m), name, c))
      import_error("Measurement %d of data file [%s] holds no potential and current (--measurement %s).", m,
                   name.c_str(), numbers.c_str());
    c.measurement = m;
    c.measurement_why = "as asked";
  } else {
    // The last measurement that holds a potential and a current.
    size_t m = all.size();
    while (m > 0 && !read_measurement(all[m - 1], m, name, c)) {
      c = MeasuredCurve();
      --m;
    }
    if (m == 0) import_error("No measurement of data file [%s] holds a potential and a current.", name.c_str());
    c.measurement = static_cast<int>(m);
    c.measurement_why = m == all.size() ? "the last in the file" : "the last that holds a potential and a current";
  }
  if (all.size() > 1) c.measurements = std::move(list);
  return c;
}

}  // namespace zan
