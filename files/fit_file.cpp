/*
 * Turns the fit state of a Model into a block of fixed layout and back, and keeps that block in a
 * file behind a title line. encode_fit_state and decode_fit_state go by one table of offsets, with
 * store and load fixing the byte order, so a change of layout has to reach both. put_fit encodes,
 * then writes through an AtomicFile; get_fit reads title and block and leaves the checks of the
 * state to decode_fit_state, which stores into the model only once they have passed.
 */
#include "files/fit_file.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal_error.h"
#include "files/atomic_file.h"
#include "files/file_access.h"
#include "files/text_lines.h"

namespace zan {

namespace {

// Byte offsets of the fields in the block.
constexpr size_t kNexp = 0, kCount = 2, kIexp = 4, kCodes = 16004, kBest = 16044, kWorst = 16046, kVertex = 16048,
                 kSteps = 19408, kErr = 19568, kNranges = 19736, kLo = 19738, kHi = 19758, kScaled = 19778;

// 20 bytes without the terminating NUL, which the writer leaves out with sizeof kTitle - 1.
const char kTitle[] = "/* Best-fitting */\r\n";

// Little-endian stores and loads of fixed-width values.
template <typename T>
void store(std::vector<unsigned char>& b, size_t at, T v) {
  // Going through raw bytes needs no alignment of the position in b. The low byte comes first on
  // either kind of machine: 4000 (0x0FA0) as int16_t is stored as A0 0F.
  unsigned char raw[sizeof(T)];
  std::memcpy(raw, &v, sizeof(T));
  for (size_t i = 0; i < sizeof(T); ++i) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    b[at + i] = raw[i];
#else
    b[at + i] = raw[sizeof(T) - 1 - i];
#endif
  }
}

template <typename T>
T load(const std::vector<unsigned char>& b, size_t at) {
  unsigned char raw[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    raw[i] = b[at + i];
#else
    raw[sizeof(T) - 1 - i] = b[at + i];
#endif
  }
  T v;
  std::memcpy(&v, raw, sizeof(T));
  return v;
}

}  // namespace

std::vector<unsigned char> encode_fit_state(const Model& m) {
  std::vector<unsigned char> b(kFitStateBytes, 0);
  store<int16_t>(b, kNexp, m.curves.nexp);
  store<int16_t>(b, kCount, m.opt.count);
  // Full arrays are written whatever nexp and count say, which keeps the later fields at their
  // fixed offsets: 4000 currents of 4 bytes from 4 end at 16004, where the codes begin.
  for (int i = 0; i < MAX_POINTS; ++i) store<float>(b, kIexp + 4 * i, m.curves.iexp[i]);
  for (int i = 0; i < MAX_PARAMS; ++i) store<int16_t>(b, kCodes + 2 * i, m.opt.codes[i]);
  store<int16_t>(b, kBest, m.simplex.best);
  store<int16_t>(b, kWorst, m.simplex.worst);
  // A simplex has one vertex more than it has parameters, so there are 21 rows of 20 values. Row
  // r, column k lies at 16048 + 8 x (20r + k): vertex[1][0] at 16208, and the last row ends at
  // 19408, where the steps begin.
  for (int r = 0; r <= MAX_PARAMS; ++r) {
    for (int k = 0; k < MAX_PARAMS; ++k)
      store<double>(b, kVertex + 8 * (r * MAX_PARAMS + k), m.simplex.vertex[r][k]);
  }
  for (int i = 0; i < MAX_PARAMS; ++i) store<double>(b, kSteps + 8 * i, m.opt.steps[i]);
  for (int i = 0; i <= MAX_PARAMS; ++i) store<double>(b, kErr + 8 * i, m.simplex.err[i]);
  store<int16_t>(b, kNranges, m.ranges.nranges);
  for (int i = 0; i < MAX_RANGES; ++i) {
    store<int16_t>(b, kLo + 2 * i, m.ranges.lo[i]);
    store<int16_t>(b, kHi + 2 * i, m.ranges.hi[i]);
  }
  store<int16_t>(b, kScaled, m.scale.scaled);
  return b;
}

void put_fit(const Model& m, const std::string& path) {
  const std::vector<unsigned char> b = encode_fit_state(m);
  AtomicFile out;
  bool ok = out.open(path);
  if (ok) {
    ok = std::fwrite(kTitle, 1, sizeof kTitle - 1, out.file()) == sizeof kTitle - 1 &&
         std::fwrite(b.data(), 1, b.size(), out.file()) == b.size();
    // commit() stands first so that it runs after a failed write too: it then finds the stream's
    // error flag set, removes the temporary file and leaves the target alone.
    ok = out.commit() && ok;
  }
  if (!ok) fatal_error("Unable to write fitfile [%s].", path.c_str());
}

void get_fit(Model& m, const std::string& path) {
  std::FILE* f = open_for_reading(path);
  if (!f) fatal_error("Unable to read fit-file [%s].", path.c_str());
  std::string title;
  read_file_line(f, title);
  std::vector<unsigned char> b(kFitStateBytes);
  // Read before the title is judged, so that f is closed ahead of the refusals below.
  const bool complete = std::fread(b.data(), 1, b.size(), f) == b.size();
  std::fclose(f);
  // The blank after "Best-fitting" is part of the 16 characters compared, so the title of a fit
  // set, with "-set" there, is refused.
  if (title.compare(0, 16, "/* Best-fitting ") != 0) {
    refuse_at_line("Wrong source fit-file [%s].", path, 1, "the title /* Best-fitting */ was expected");
  }
  const std::string wrong = "Wrong source fit-file [" + path + "].";
  if (!complete) {
    const std::string message =
        wrong + " It ends in its fit state, " + std::to_string(kFitStateBytes) + " bytes after the title.";
    fatal_error("%s", message.c_str());
  }
  FitStateFault fault;
  // The fault's offset counts from the state: a bad count, at offset 2 behind the 20-byte title,
  // is reported as byte 22.
  if (!decode_fit_state(b, m, &fault)) {
    // The state follows the title line: bytes are counted from the file's start, from 0.
    const std::string message =
        wrong + " Byte " + std::to_string(title.size() + fault.offset) + ": " + fault.expected + ".";
    fatal_error("%s", message.c_str());
  }
}

bool decode_fit_state(const std::vector<unsigned char>& b, Model& m, FitStateFault* fault) {
  FitStateFault unused;
  FitStateFault& why = fault ? *fault : unused;
  const auto refuse = [&why](size_t offset, std::string expected) {
    why.offset = offset;
    why.expected = std::move(expected);
    return false;
  };
  // The offset reported is where the bytes run out. Past this test the loads below stay inside b.
  if (b.size() < kFitStateBytes) return refuse(b.size(), "the rest of the fit state was expected");
  // Every count and index is checked before anything is stored, so a bad file leaves
  // the model as it was.
  const int16_t nexp = load<int16_t>(b, kNexp);
  const int16_t count = load<int16_t>(b, kCount);
  const int16_t best = load<int16_t>(b, kBest);
  const int16_t worst = load<int16_t>(b, kWorst);
  const int16_t nranges = load<int16_t>(b, kNranges);
  // The vertex indexes are held to the 21 rows of the simplex, not to the count: a fit
  // resumed from a file and left with every parameter deselected keeps the indexes of
  // its earlier simplex, and its file must read back.
  if (nexp < 0 || nexp > MAX_POINTS) return refuse(kNexp, "a point count from 0 to 4000 was expected");
  if (count < 0 || count > MAX_PARAMS)
    return refuse(kCount, "a number of fitted parameters from 0 to 20 was expected");
  if (best < 0 || best > MAX_PARAMS) return refuse(kBest, "the best vertex, 0 to 20, was expected");
  if (worst < 0 || worst > MAX_PARAMS) return refuse(kWorst, "the worst vertex, 0 to 20, was expected");
  if (nranges < 0 || nranges > MAX_RANGES) return refuse(kNranges, "a number of ranges from 0 to 10 was expected");
  // Only the first count codes are checked; the slots after them are loaded as they stand.
  for (int i = 0; i < count; ++i) {
    if (!within_arrays(ParamCode(load<int16_t>(b, kCodes + 2 * i)))) {
      return refuse(kCodes + 2 * static_cast<size_t>(i), "the code of fitted parameter " + std::to_string(i + 1) +
                                                             ", a value of the mechanism, was expected");
    }
  }
  for (int i = 0; i < nranges; ++i) {
    const int16_t lo = load<int16_t>(b, kLo + 2 * i), hi = load<int16_t>(b, kHi + 2 * i);
    // The point count itself is allowed: with 500 points a bound of 500 passes and 501 is refused.
    if (lo < 0 || lo > nexp) {
      return refuse(kLo + 2 * static_cast<size_t>(i),
                    "the first point of range " + std::to_string(i + 1) + ", 0 to the point count, was expected");
    }
    if (hi < 0 || hi > nexp) {
      return refuse(kHi + 2 * static_cast<size_t>(i),
                    "the end point of range " + std::to_string(i + 1) + ", 0 to the point count, was expected");
    }
  }

  // Nothing from here on can refuse, so a bad block cannot leave the model half replaced.
  m.curves.nexp = nexp;
  m.curves.eexp_known = 0;  // the file keeps the currents only
  m.opt.count = count;
  for (int i = 0; i < MAX_POINTS; ++i) m.curves.iexp[i] = load<float>(b, kIexp + 4 * i);
  for (int i = 0; i < MAX_PARAMS; ++i) m.opt.codes[i] = load<int16_t>(b, kCodes + 2 * i);
  m.simplex.best = best;
  m.simplex.worst = worst;
  for (int r = 0; r <= MAX_PARAMS; ++r) {
    for (int k = 0; k < MAX_PARAMS; ++k)
      m.simplex.vertex[r][k] = load<double>(b, kVertex + 8 * (r * MAX_PARAMS + k));
  }
  for (int i = 0; i < MAX_PARAMS; ++i) m.opt.steps[i] = load<double>(b, kSteps + 8 * i);
  for (int i = 0; i <= MAX_PARAMS; ++i) m.simplex.err[i] = load<double>(b, kErr + 8 * i);
  m.ranges.nranges = nranges;
  for (int i = 0; i < MAX_RANGES; ++i) {
    m.ranges.lo[i] = load<int16_t>(b, kLo + 2 * i);
    m.ranges.hi[i] = load<int16_t>(b, kHi + 2 * i);
  }
  m.scale.scaled = load<int16_t>(b, kScaled);
  return true;
}

}  // namespace zan
