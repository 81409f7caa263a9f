// Files the importer refuses: each with its own message naming the file, through
// fatal_error (exit status 1 from the command line), never a crash.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/fatal_error.h"
#include "import/import_curve.h"
#include "import/read_measured.h"
#include "tests/fatal_expect.h"
#include "tests/files/temp_dir.h"
#include "tests/import/fixture_curves.h"

namespace zan {
namespace {

// Shared by the cases that match no format; the file name is part of the text, so those cases must
// be named x.txt.
const char kUnknown[] =
    "Unknown data format [x.txt]: neither an M270 file nor a Gamry, EC-Lab, NOVA, CH Instruments, PalmSens or "
    "CSV export (no column names of a potential and a current).";

// The message of importing the bytes, or "" when they import.
std::string refusal(const std::string& bytes, const std::string& name, ImportOptions o = {}) {
  return test::fatal_message([&] { import_curve(parse_measured(bytes, name), o, ExperimentParameters(), name); });
}

// A CSV sweep 0 -> low -> high -> 0 mV in steps of step_mv: the potential path is
// 2 (high - low) long.
std::string long_sweep(int low, int high, int step_mv) {
  // The first two loops stop short of their end, so each turning point is written once, by the
  // loop that starts there. The last loop includes 0, which it meets only if high is a multiple of
  // step_mv. std::to_string keeps six decimals, so the currents are coarse; the potentials are
  // what count here.
  std::string s = "E (mV),I (A)\n";
  auto row = [&](int mv) { s += std::to_string(mv) + "," + std::to_string(mv * 1e-9) + "\n"; };
  for (int e = 0; e > low; e -= step_mv) row(e);
  for (int e = low; e < high; e += step_mv) row(e);
  for (int e = high; e >= 0; e -= step_mv) row(e);
  return s;
}

std::string fixture_bytes(const std::string& name) {
  std::string b;
  // ASSERT_TRUE cannot be used in a function that returns a value, so a fixture that cannot be
  // read is recorded as a failure and the test goes on with what b holds.
  EXPECT_TRUE(read_whole_file(import_fixtures::fixture(name), b));
  return b;
}

TEST(ImportRefusals, EachFaultHasItsOwnMessage) {
  const std::string gamry = fixture_bytes("gamry_cv.DTA");
  std::string gamry_short_row = gamry;
  gamry_short_row.replace(gamry_short_row.find("\t3\t0.15\t"), 40, "\t3\t0.15\t-1.48E-002\n\t");
  // A square-wave table after a CV table: rows of two kinds in one curve.
  const std::string mixed =
      gamry +
      "CURVE3\tTABLE\n\tPt\tT\tVfwd\tVrev\tIfwd\tIrev\n\t#\ts\tV\tV\tA\tA\n\t0\t0\t-0.1\t0.1\t1e-6\t2e-6\n";
  std::string eis = gamry;
  eis.replace(eis.find("TAG\tCV"), 6, "TAG\tEISPOT");
  struct Case {
    const char* what;
    std::string bytes;
    std::string name;
    int cycle;
    std::string message;
  };
  const Case cases[] = {
      {"empty file", "", "x.csv", 0, "Empty data file [x.csv]."},
      {"blank lines only", "\r\n\r\n  \n", "x.csv", 0, "Empty data file [x.csv]."},
      {"header only", "E (V),I (A)\r\n", "x.csv", 0, "No data rows in data file [x.csv]."},
      {"no current column", "E (V),Q (C)\n0,1\n-0.1,2\n", "x.csv", 0,
       "No current column in data file [x.csv]: name one I, <I>, Current or Im, with its unit (A, mA, uA, nA)."},
      {"no potential column", "t (s),I (mA)\n0,1\n1,2\n", "x.csv", 0,
       "No potential column in data file [x.csv]: name one E, Ewe, Potential or Vf, with its unit (V, mV)."},
      {"current density is no current", "E (V),I (mA/cm2)\n0,1\n", "x.csv", 0,
       "No current column in data file [x.csv]: name one I, <I>, Current or Im, with its unit (A, mA, uA, nA)."},
      {"text in a number field", "E (V),I (A)\n0,1e-6\n-0.01,abc\n", "x.csv", 0,
       "Text in a number field of data file [x.csv], line 3."},
      {"a number cut short", "E (V),I (A)\n0,1e-6\n-0.01,2e-6x\n", "x.csv", 0,
       "Text in a number field of data file [x.csv], line 3."},
      {"NaN", "E (V),I (A)\n0,1e-6\n-0.01,nan\n", "x.csv", 0, "Not a finite number in data file [x.csv], line 3."},
      {"infinity", "E (V);I (A)\n0;1e-6\n-inf;2e-6\n", "x.csv", 0,
       "Not a finite number in data file [x.csv], line 3."},
      {"overflowing exponent", "E (V),I (A)\n0,1e-6\n-0.01,1e999\n", "x.csv", 0,
       "Not a finite number in data file [x.csv], line 3."},
      {"missing field", "E (V),I (A)\n0,1e-6\n-0.01\n", "x.csv", 0, "Missing field in data file [x.csv], line 3."},
      {"Gamry row missing fields", gamry_short_row, "x.DTA", 0, "Missing field in data file [x.DTA], line 23."},
      {"potential that does not move", "E (V),I (A)\n0.1,1e-6\n0.1,2e-6\n0.1,3e-6\n", "x.csv", 0,
       "The potential does not move on branch 1 of cycle 1 in data file [x.csv]."},
      {"potential that moves less than 1 mV", "E (V),I (A)\n0.1,1e-6\n0.1002,2e-6\n0.1004,3e-6\n0.1006,1e-6\n",
       "x.csv", 0, "The potential does not move on branch 1 of cycle 1 in data file [x.csv]."},
      {"more than 4000 points at 10 mV", long_sweep(-16000, 16000, 5), "x.csv", 0,
       "Too many points in data file [x.csv]: 6401 at SI 10 mV, the coarsest step allowed (at most 4000)."},
      {"cycle that does not exist", gamry, "x.DTA", 3,
       "Cycle 3 does not exist in data file [x.DTA]: it holds 2 cycles. Cycles that can be imported: 1, 2 "
       "(--cycle N)."},
      {"tables of two kinds", mixed, "x.DTA", 0,
       "Wrong data file [x.DTA]: its tables do not hold the same columns."},
      {"potential beyond 16 V", "E (V),I (A)\n0,1e-6\n-20,2e-6\n", "x.csv", 0,
       "Potential -20 V out of range in data file [x.csv], row 2."},
      {"current beyond a 32-bit real", "E (V),I (A)\n0,1e-6\n-0.1,2e300\n", "x.csv", 0,
       "Current 2e+300 A out of range in data file [x.csv], row 2."},
      {"technique that is none", eis, "x.DTA", 0,
       "Unknown technique in data file [x.DTA]: EISPOT (cyclic and linear sweeps, square-wave voltammetry and "
       "chronoamperometry are imported)."},
      {"none of the formats", "hello\nworld\n", "x.txt", 0, kUnknown},
      {"binary bytes", std::string("\x01\x02\xff\x00\x7f", 5), "x.txt", 0, kUnknown},
      {"M270 file", "PN  Model 270\r\nEXT CV\r\nEND\r\n", "x.txt", 0,
       "Unknown data format [x.txt]: an M270 file, not an instrument export."},
      {"EC-Lab without its line count", "EC-Lab ASCII FILE\nNb header lines : 99\n", "x.mpt", 0,
       "Wrong EC-Lab file [x.mpt]: no column names on line 99."},
      {"PalmSens session cut short", "{\"measurements\":[{\"dataset\":", "x.pssession", 0,
       "Wrong PalmSens session file [x.pssession]: no JSON at character 29."},
  };
  for (const Case& c : cases) {
    ImportOptions o;
    o.cycle = c.cycle;
    EXPECT_EQ(refusal(c.bytes, c.name, o), c.message) << c.what;
  }
}

TEST(ImportRefusals, ACycleMarkedOnEveryRowIsImportedInOnePass) {
  // 100,000 rows, each its own cycle: the cycles are sorted out in time linear in the
  // rows (a count of shapes pair by pair would take hours). A cycle of one row is not
  // complete, so none is and the first is taken: it does not move. Asked for, a cycle
  // past the 16-bit cycle count is refused.
  std::string csv = "E (V),I (A),Cycle\n";
  for (int k = 0; k < 100000; ++k) {
    csv += k % 2 ? "-0.01," : "0,";
    csv += "1e-6,";
    csv += std::to_string(k);
    csv += '\n';
  }
  EXPECT_EQ(refusal(csv, "x.csv"), "The potential does not move on branch 1 of cycle 1 in data file [x.csv].");
  ImportOptions o;
  o.cycle = 40000;
  EXPECT_EQ(refusal(csv, "x.csv", o),
            "Cycle 40000 of data file [x.csv] is past the 32767 cycles a simulation runs.");
}

TEST(ImportRefusals, CommandEndsWithStatusOneAndTheMessage) {
  testing_files::TempDir t;
  ASSERT_TRUE(t.ok());
  t.write("empty.csv", "");
  t.write("text.csv", "E (V),I (A)\n0,1e-6\n-0.01,abc\n");
  // 2 GiB that take no disk (a sparse file): refused by its size, before it is read.
  t.write("big.dat", "");
  std::filesystem::resize_file(t.path("big.dat"), std::uintmax_t{2} << 30);
  const std::string too_large =
      "Data file too large [big.dat]: above 512 MiB, more than any measurement export holds.\n";
  struct Case {
    std::string args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"--import empty.csv", 1, "Empty data file [empty.csv].\n"},
      {"--import text.csv", 1, "Text in a number field of data file [text.csv], line 3.\n"},
      {"--import missing.csv", 1, "Unable to read data file [missing.csv].\n"},
      {"--import big.dat", 1, too_large},
      {"--import " + import_fixtures::fixture("gamry_cv.DTA") + " --cycle 5", 1,
       "Cycle 5 does not exist in data file [" + import_fixtures::fixture("gamry_cv.DTA") +
           "]: it holds 2 cycles. Cycles that can be imported: 1, 2 (--cycle N).\n"},
  };
  for (const Case& c : cases) {
    const std::string cmd = "cd '" + t.dir().string() + "' && '" ZAN_BINARY "' " + c.args + " >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.args;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.args;
    std::ifstream in(t.path("err.txt"));
    const std::string err((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(err, c.err) << c.args;
  }
}

// Read whole, a file above the limit would take seconds and more memory than the
// machine may have; its size alone refuses it, as it does when it grows past the limit.
TEST(ImportRefusals, ADataFileAboveTheSizeLimitIsRefusedUnread) {
  testing_files::TempDir t;
  ASSERT_TRUE(t.ok());
  t.write("big.csv", "");
  std::filesystem::resize_file(t.path("big.csv"), kMaxDataFileBytes + 1);
  std::string bytes;
  EXPECT_FATAL(
      read_whole_file(t.path("big.csv"), bytes),
      "Data file too large [" + t.path("big.csv") + "]: above 512 MiB, more than any measurement export holds.");
  EXPECT_TRUE(bytes.empty());
  // As the start-up file, before any mechanism is offered for it.
  const std::string cmd =
      "cd '" + t.dir().string() + "' && '" ZAN_BINARY "' --display=none big.csv </dev/null >out.txt 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream in(t.path("out.txt"));
  std::string out((std::istreambuf_iterator<char>(in)), {});
  std::erase(out, '\n');
  EXPECT_NE(out.find("Data file too large [big.csv]"), std::string::npos) << out;
}

TEST(ImportRefusals, CommandLineMistakesAreUsageErrors) {
  // In turn: no file name, a cycle below 1, a cycle that is no number, an output name not ending
  // in .sim, an output without an import, and two input files.
  for (const char* args : {"--import", "--import x.csv --cycle 0", "--import x.csv --cycle two",
                           "--import x.csv -o x.txt", "-o x.sim", "--import x.csv y.csv"}) {
    const std::string cmd = std::string("'" ZAN_BINARY "' ") + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << args;
    // Status 2 sets a usage error apart from a refused file, which gives 1. The test creates no
    // x.csv, so the mistake has to be found before the file is opened.
    EXPECT_EQ(WEXITSTATUS(status), 2) << args;
  }
}

}  // namespace
}  // namespace zan
