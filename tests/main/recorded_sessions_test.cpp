// Recorded sessions: whole runs of the program whose transcripts and written files
// must stay exactly as the build that recorded them left them. A change that moves
// code around without meaning to change behaviour is checked against them byte for
// byte; a change that does mean to change behaviour records them anew and shows the
// difference in review.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/session_fixture.h"

namespace zan {
namespace {

namespace fs = std::filesystem;

struct Run {
  std::string args;
  std::string keys;
};

struct Case {
  std::string name;
  std::vector<Run> runs;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The key scripts are written with \n, \x1b and \\ so that a case stays on one line.
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
    } else if (s[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else if (s[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (s[i + 1] == 'x' && i + 3 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<Case> read_cases() {
  std::ifstream in(fs::path(ZAN_SOURCE_DIR) / "tests/sessions/cases.txt");
  std::vector<Case> cases;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t a = line.find('|'), b = line.find('|', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string name = trim(line.substr(0, a));
    Run run{trim(line.substr(a + 1, b - a - 1)), unescape(trim(line.substr(b + 1)))};
    if (cases.empty() || cases.back().name != name) cases.push_back({name, {}});
    cases.back().runs.push_back(run);
  }
  return cases;
}

// A written mechanism and simulation header carry the date (DR mm-dd-yy) and time
// (TR hh:mm:ss) of writing: the one part of a file that depends on when it was written.
std::string without_date_stamp(const std::string& bytes) {
  static const std::regex date("DR  [0-9][0-9]-[0-9][0-9]-[0-9][0-9]");
  static const std::regex time("TR  [0-9][0-9]:[0-9][0-9]:[0-9][0-9]");
  return std::regex_replace(std::regex_replace(bytes, date, "DR  mm-dd-yy"), time, "TR  hh:mm:ss");
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every regular file below dir, by relative path.
std::map<std::string, std::string> files_below(const fs::path& dir) {
  std::map<std::string, std::string> files;
  if (!fs::exists(dir)) return files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = read_file(e.path());
  }
  return files;
}

// The printable form of up to 100 bytes of a line, escapes for the rest.
std::string shown_line(const std::string& bytes, size_t at) {
  const size_t begin = bytes.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t from = begin == std::string::npos || at == 0 ? 0 : begin + 1;
  std::string out;
  for (size_t k = from; k < bytes.size() && bytes[k] != '\n' && out.size() < 100; ++k) {
    const unsigned char c = static_cast<unsigned char>(bytes[k]);
    char esc[8];
    std::snprintf(esc, sizeof esc, "\\x%02x", c);
    out += c >= 32 && c < 127 ? std::string(1, static_cast<char>(c)) : std::string(esc);
  }
  return "\"" + out + "\"";
}

// Eight bytes from at, in hex ("end" past the last byte).
std::string shown_bytes(const std::string& bytes, size_t at) {
  std::string out;
  for (size_t k = at; k < at + 8 && k < bytes.size(); ++k) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x ", static_cast<unsigned char>(bytes[k]));
    out += hex;
  }
  return at >= bytes.size() ? "end" : out;
}

// Where what a run gave first differs from the recording: the byte offset and line,
// that line and the bytes there in both.
std::string first_difference(const std::string& got, const std::string& recorded) {
  size_t at = 0;
  while (at < got.size() && at < recorded.size() && got[at] == recorded[at]) ++at;
  const long line = 1 + std::count(recorded.begin(), recorded.begin() + static_cast<long>(at), '\n');
  std::ostringstream s;
  s << "first difference at byte " << at << " (line " << line << "; " << got.size() << " bytes, "
    << recorded.size() << " recorded)\n"
    << "  got:      " << shown_line(got, at) << "  bytes " << shown_bytes(got, at) << "\n"
    << "  recorded: " << shown_line(recorded, at) << "  bytes " << shown_bytes(recorded, at);
  return s.str();
}

// One recorded case: its runs in a fresh folder, compared with what was recorded (or
// recorded anew with ZAN_RECORD_SESSIONS set).
class Recorded : public SessionTest, public testing::WithParamInterface<Case> {};

TEST_P(Recorded, PrintsAndWritesWhatItDidBefore) {
  const bool record = std::getenv("ZAN_RECORD_SESSIONS") != nullptr;
  const Case& c = GetParam();
  const std::map<std::string, std::string> examples = files_below(dir);
  const fs::path expected_dir = fs::path(ZAN_SOURCE_DIR) / "tests/sessions" / c.name;
  // A fresh folder holding the examples and the case's own input files (NAME/input/),
  // if any.
  std::map<std::string, std::string> given = examples;
  for (const auto& [name, bytes] : files_below(expected_dir / "input")) given[name] = bytes;
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  for (const auto& [name, bytes] : given) write(dir / name, bytes);

  std::map<std::string, std::string> got;
  for (size_t k = 0; k < c.runs.size(); ++k) {
    const int status = zan(c.runs[k].args, c.runs[k].keys);
    got["run-" + std::to_string(k + 1) + ".out"] = out + "\nexit " + std::to_string(status) + "\n";
  }
  // What the runs wrote or changed; the keys and transcript are the fixture's own.
  for (auto& [name, bytes] : files_below(dir)) {
    if (name == "keys.txt" || name == "transcript.txt") continue;
    const auto was = given.find(name);
    if (was != given.end() && was->second == bytes) continue;
    got["files/" + name] = without_date_stamp(bytes);
  }

  if (record) {
    for (const auto& [name, bytes] : files_below(expected_dir)) {
      if (!name.starts_with("input/")) fs::remove(expected_dir / name);
    }
    for (const auto& [name, bytes] : got) {
      fs::create_directories((expected_dir / name).parent_path());
      write(expected_dir / name, bytes);
    }
    return;
  }
  std::map<std::string, std::string> expected = files_below(expected_dir);
  std::erase_if(expected, [](const auto& kv) { return kv.first.starts_with("input/"); });
  ASSERT_FALSE(expected.empty()) << "nothing recorded for " << c.name;
  std::vector<std::string> got_names, expected_names;
  for (const auto& kv : got) got_names.push_back(kv.first);
  for (const auto& kv : expected) expected_names.push_back(kv.first);
  EXPECT_EQ(got_names, expected_names);
  for (const auto& [name, bytes] : expected) {
    const auto it = got.find(name);
    if (it == got.end()) continue;
    EXPECT_TRUE(it->second == bytes) << name << ": " << first_difference(it->second, bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, Recorded, testing::ValuesIn(read_cases()),
                         [](const testing::TestParamInfo<Case>& p) { return p.param.name; });

// The table of cases is read at all: an empty or unreadable one would pass unseen.
TEST(RecordedCases, TheTableHoldsCases) { EXPECT_GE(read_cases().size(), 10u); }

// The report of a difference names its place and both values.
TEST(RecordedCases, ADifferenceIsReportedWithItsPlaceAndBothValues) {
  const std::string d = first_difference("ab\ncdX\n", "ab\ncdY\n");
  EXPECT_NE(d.find("first difference at byte 5 (line 2; 7 bytes, 7 recorded)"), std::string::npos) << d;
  EXPECT_NE(d.find("got:      \"cdX\"  bytes 58 0a"), std::string::npos) << d;
  EXPECT_NE(d.find("recorded: \"cdY\"  bytes 59 0a"), std::string::npos) << d;
  const std::string shorter = first_difference("ab", "ab\x01");
  EXPECT_NE(shorter.find("at byte 2 (line 1; 2 bytes, 3 recorded)"), std::string::npos) << shorter;
  EXPECT_NE(shorter.find("got:      \"ab\"  bytes end"), std::string::npos) << shorter;
  EXPECT_NE(shorter.find("recorded: \"ab\\x01\"  bytes 01"), std::string::npos) << shorter;
}

}  // namespace
}  // namespace zan
