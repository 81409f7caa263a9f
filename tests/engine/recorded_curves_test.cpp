// Whole simulated curves against curves recorded from an earlier build of the engine.
// Rewriting the diffusion and chemistry loops for speed may change the rounding of
// the last bits, never the scheme: every current stays within 1e-6 of the curve's
// largest current, and every potential is the same. Where a value moved at all, the
// test says by how much.
//
// The recorded file (recorded_curves.bin), little-endian:
//   "ZANCURV1"                      8 bytes
//   per case, in the order of the table below:
//     name length (1 byte), name    the case's name
//     count (16-bit)                points stored
//     isim (count x 32-bit float)   current, A
//     epot (count x 16-bit)         potential, mV
//
// Run with ZAN_RECORD_CURVES=FILE to write the curves of the present build to FILE
// instead of comparing (only ever with a build whose numbers are the reference).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/digest.h"
#include "tests/engine/sim_fixture.h"

namespace zan {
namespace {

using test::SimFixture;

struct CurveCase {
  const char* name;
  std::function<void(SimFixture&)> set;
};

// Species 3 onward of a fixture: D (cm^2/s) and bulk concentration (mM).
void add_species(SimFixture& f, float D, double conc) {
  Mechanism& m = f.model.mech;
  m.D[m.nspecies] = D;
  f.model.conc[m.nspecies] = conc;
  ++m.nspecies;
}

void add_reaction(SimFixture& f, ChemicalReaction r) {
  Mechanism& m = f.model.mech;
  m.chem[m.nchem++] = r;
}

// A shorter sweep (0 -> -800 -> 0 mV in 4 mV steps, 0.2 V/s) for the cases that test
// a routine rather than a speed.
void short_sweep(SimFixture& f) {
  f.model.par.SI = 4;
  f.model.par.ST = 0.02;
  f.model.par.V1 = -800;
}

// The table: every step routine, the IR modes, holds, cycles, both chemistry
// treatments, first- and second-order reactions, linked couples.
const std::vector<CurveCase>& cases() {
  static const std::vector<CurveCase> table = {
      {"cv 4/4 default", [](SimFixture&) {}},
      {"cv all quarters",
       [](SimFixture& f) {
         short_sweep(f);
         f.model.par.V1 = -600;
         f.model.par.AM = AM_ALL;
       }},
      {"cv 1/4 quasi-reversible",
       [](SimFixture& f) {
         short_sweep(f);
         f.model.par.AM = 1;
         f.model.mech.redox[0].Ke = 0.01;
         f.model.mech.redox[0].alpha = 0.3;
       }},
      {"cv 2/4 two electrons",
       [](SimFixture& f) {
         short_sweep(f);
         f.model.par.AM = 2;
         f.model.mech.redox[0].n = 2;
       }},
      {"cv 3/4 at 320 K, slower product",
       [](SimFixture& f) {
         short_sweep(f);
         f.model.par.AM = 3;
         f.model.par.TE = 320;
         f.model.mech.D[1] = 4e-6f;
       }},
      {"cv ramp",
       [](SimFixture& f) {
         short_sweep(f);
         f.model.par.AM = AM_RAMP;
       }},
      {"sdc on a dme",
       [](SimFixture& f) {
         f.model.par.technique = Technique::SDC;
         f.model.par.WE = ElectrodeKind::DME;
         f.model.par.AR = 1.0f;  // mercury flow, mg/s
         f.model.par.ST = 0.5;
         f.model.par.SI = 5;
         f.model.par.segments = 1;
         f.model.par.FP = -1000;
       }},
      {"swv one leg",
       [](SimFixture& f) {
         f.model.par.technique = Technique::SWV;
         f.model.par.ST = 1.0 / 25;
         f.model.par.SI = 4;
         f.model.par.PH = 25;
         f.model.par.segments = 1;
         f.model.par.FP = -1000;
       }},
      {"swv catalytic with double layer",
       [](SimFixture& f) {
         test::catalytic_square_wave(f);
         f.model.par.SI = 4;
         f.model.par.V1 = -800;
       }},
      {"ca two steps",
       [](SimFixture& f) {
         f.model.par.technique = Technique::CA;
         f.model.par.V1 = -1000;  // E1
         f.model.par.VD = 0.5f;   // T1
         f.model.par.V2 = 0;      // E2
         f.model.par.T2 = 0.3f;
       }},
      {"ir resistance with measured current",
       [](SimFixture& f) {
         short_sweep(f);
         f.model.par.IR = IrMode::ResistanceEntered;
         f.model.par.RU = 1e7f;  // 10 kOhm
         f.model.curves.nexp = 401;
         for (int k = 0; k < 401; ++k) f.model.curves.iexp[k] = 2e-6f * std::sin(static_cast<float>(k) / 60.0f);
       }},
      {"ir double layer, simulation mode",
       [](SimFixture& f) {
         short_sweep(f);
         f.model.mode = FileKind::Mechanism;
         f.model.par.IR = IrMode::DoubleLayer;
         f.model.par.RU = 2000.0f;
         f.model.par.DL = 1e-5f;
       }},
      {"holds and three legs",
       [](SimFixture& f) {
         short_sweep(f);
         f.model.par.CP = -200;
         f.model.par.CT = 0.3f;
         f.model.par.ET = 0.2f;
         f.model.par.VD = 0.1f;
         f.model.par.segments = 3;
         f.model.par.V2 = 200;
       }},
      {"three cycles, second stored",
       [](SimFixture& f) {
         short_sweep(f);
         f.model.par.NC = 3;
         f.model.par.SC = 2;
       }},
      {"two cycles, first stored",
       [](SimFixture& f) {
         short_sweep(f);
         f.model.par.NC = 2;
         f.model.par.SC = 1;
       }},
      {"ec kf 10 fast",
       [](SimFixture& f) {
         add_species(f, 1e-5f, 0);
         add_reaction(f, ChemicalReaction{2, 0, 3, 0, 10.0, 0});
       }},
      {"ec reversible exact",
       [](SimFixture& f) {
         short_sweep(f);
         f.model.par.AP = ChemApprox::Exact;
         add_species(f, 1e-5f, 0);
         add_reaction(f, ChemicalReaction{2, 0, 3, 0, 10.0, 2.0});
       }},
      {"ce first order exact",
       [](SimFixture& f) {
         // Z <=> A (Kf 1, Kb 10) ahead of the reduction of A.
         short_sweep(f);
         f.model.par.AP = ChemApprox::Exact;
         add_species(f, 1e-5f, 1.0);
         f.model.conc[0] = 0.1;
         add_reaction(f, ChemicalReaction{3, 0, 1, 0, 1.0, 10.0});
       }},
      {"dimerisation second order exact",
       [](SimFixture& f) {
         // B + B <=> C, the dimer falling apart again first order; 2 mM of A.
         short_sweep(f);
         f.model.par.AP = ChemApprox::Exact;
         f.model.conc[0] = 2.0;
         add_species(f, 5e-6f, 0);
         add_reaction(f, ChemicalReaction{2, 2, 3, 0, 1000.0, 10.0});
       }},
      {"second order both sides fast",
       [](SimFixture& f) {
         // B + D <=> C + E with 5 mM of D.
         short_sweep(f);
         add_species(f, 1e-5f, 0);
         add_species(f, 7e-6f, 5.0);
         add_species(f, 1e-5f, 0);
         add_reaction(f, ChemicalReaction{2, 4, 3, 5, 100.0, 50.0});
       }},
      {"linked couples ee and a separate couple",
       [](SimFixture& f) {
         // A/B at -400 mV and B/C at -700 mV in chain order, D/E (two electrons)
         // alone; D diffuses faster than the rest.
         short_sweep(f);
         Mechanism& m = f.model.mech;
         add_species(f, 8e-6f, 0);
         add_species(f, 1.5e-5f, 0.5);
         add_species(f, 1e-5f, 0);
         m.nredox = 3;
         m.redox[0] = RedoxCouple{1, 2, 1, -400, 1e4, 0.5};
         m.redox[1] = RedoxCouple{2, 3, 1, -700, 0.05, 0.4};
         m.redox[2] = RedoxCouple{4, 5, 2, -550, 1.0, 0.6};
       }},
      {"couples out of chain order",
       [](SimFixture& f) {
         // B/C listed before A/B: solved as a network, the curve of the chain.
         short_sweep(f);
         Mechanism& m = f.model.mech;
         add_species(f, 1e-5f, 0);
         m.nredox = 2;
         m.redox[0] = RedoxCouple{2, 3, 1, -700, 1e4, 0.5};
         m.redox[1] = RedoxCouple{1, 2, 1, -400, 1e4, 0.5};
       }},
      {"six species four reactions",
       [](SimFixture& f) {
         // A + e <=> B; B <=> C; C + D <=> E; E -> F; F <=> A; 2 mM of D.
         add_species(f, 1e-5f, 0);
         add_species(f, 8e-6f, 2.0);
         add_species(f, 6e-6f, 0);
         add_species(f, 1.2e-5f, 0);
         add_reaction(f, ChemicalReaction{2, 0, 3, 0, 10.0, 1.0});
         add_reaction(f, ChemicalReaction{3, 4, 5, 0, 100.0, 5.0});
         add_reaction(f, ChemicalReaction{5, 0, 6, 0, 20.0, 0});
         add_reaction(f, ChemicalReaction{6, 0, 1, 0, 1.0, 0.5});
       }},
      {"ec' k 1e4",
       [](SimFixture& f) {
         // B -> A regenerates the starting species; calc_ni asks for NI 300.
         add_reaction(f, ChemicalReaction{2, 0, 1, 0, 1e4, 0});
       }},
  };
  return table;
}

struct Recorded {
  std::string name;
  std::vector<float> isim;
  std::vector<int16_t> epot;
};

std::string recorded_path() { return std::string(ZAN_SOURCE_DIR) + "/tests/engine/recorded_curves.bin"; }

// REQUIRES: bytes holds a whole file in the format above; returns false otherwise.
bool parse(const std::string& bytes, std::vector<Recorded>& out) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* limit = p + bytes.size();
  if (limit - p < 8 || std::memcmp(p, "ZANCURV1", 8) != 0) return false;
  p += 8;
  while (p < limit) {
    Recorded r;
    const int len = *p++;
    if (limit - p < len + 2) return false;
    r.name.assign(reinterpret_cast<const char*>(p), len);
    p += len;
    const int count = p[0] | p[1] << 8;
    p += 2;
    if (limit - p < 6L * count) return false;
    r.isim.resize(count);
    r.epot.resize(count);
    for (int k = 0; k < count; ++k, p += 4) {
      const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
      std::memcpy(&r.isim[k], &bits, 4);
    }
    for (int k = 0; k < count; ++k, p += 2) r.epot[k] = static_cast<int16_t>(p[0] | p[1] << 8);
    out.push_back(std::move(r));
  }
  return true;
}

void append(std::string& out, const char* name, const SimFixture& f) {
  const int count = f.NP();
  out.push_back(static_cast<char>(std::strlen(name)));
  out += name;
  out.push_back(static_cast<char>(count & 0xff));
  out.push_back(static_cast<char>(count >> 8));
  for (int k = 0; k < count; ++k) {
    uint32_t bits;
    std::memcpy(&bits, &f.isim()[k], 4);
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>(bits >> (8 * b)));
  }
  for (int k = 0; k < count; ++k) {
    const uint16_t e = static_cast<uint16_t>(f.epot()[k]);
    out.push_back(static_cast<char>(e & 0xff));
    out.push_back(static_cast<char>(e >> 8));
  }
}

// Runs the case on a fresh fixture (the records are large: on the heap).
std::unique_ptr<SimFixture> simulate(const CurveCase& c) {
  auto f = std::make_unique<SimFixture>();
  c.set(*f);
  f->simulate();
  return f;
}

TEST(RecordedCurves, EveryCaseWithinAMillionthOfItsLargestCurrent) {
  if (const char* out_path = std::getenv("ZAN_RECORD_CURVES")) {
    std::string out = "ZANCURV1";
    for (const CurveCase& c : cases()) append(out, c.name, *simulate(c));
    std::ofstream os(out_path, std::ios::binary);
    os.write(out.data(), static_cast<std::streamsize>(out.size()));
    ASSERT_TRUE(os.good()) << out_path;
    GTEST_SKIP() << "curves recorded to " << out_path;
  }

  std::ifstream is(recorded_path(), std::ios::binary);
  ASSERT_TRUE(is.good()) << recorded_path();
  const std::string bytes((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
  std::vector<Recorded> recorded;
  ASSERT_TRUE(parse(bytes, recorded));
  ASSERT_EQ(recorded.size(), cases().size());

  for (size_t n = 0; n < cases().size(); ++n) {
    const CurveCase& c = cases()[n];
    const Recorded& ref = recorded[n];
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ref.name, c.name);
    const auto f = simulate(c);
    ASSERT_EQ(f->NP(), static_cast<int>(ref.isim.size()));
    double largest = 0;
    for (float v : ref.isim) largest = std::max(largest, std::fabs(double(v)));
    ASSERT_GT(largest, 0.0);
    double moved = 0;
    int where = -1;
    for (size_t k = 0; k < ref.isim.size(); ++k) {
      ASSERT_EQ(f->epot()[k], ref.epot[k]) << "point " << k;
      const double d = std::fabs(double(f->isim()[k]) - ref.isim[k]);
      if (d > moved) {
        moved = d;
        where = static_cast<int>(k);
      }
    }
    if (moved > 0) {
      std::printf("[ moved    ] %s: largest change %.3g of the largest current (point %d)\n", c.name,
                  moved / largest, where);
    }
    EXPECT_LE(moved, 1e-6 * largest) << "point " << where;
  }
}

// The FNV-1a digest of a run's stored points: the bytes of every current, then of
// every potential, in the order of the recorded file.
uint64_t curve_digest(const SimFixture& f) {
  uint64_t h = kDigestStart;
  for (int k = 0; k < f.NP(); ++k) {
    char b[4];
    std::memcpy(b, &f.isim()[k], 4);
    h = digest_bytes(std::string_view(b, 4), h);
  }
  for (int k = 0; k < f.NP(); ++k) {
    char b[2];
    std::memcpy(b, &f.epot()[k], 2);
    h = digest_bytes(std::string_view(b, 2), h);
  }
  return h;
}

// Without an accuracy target every technique, acquisition mode and option simulates
// as the engine did before the linear sweep and the accuracy target came: the same
// 32-bit currents, bit for bit (digests of the staircase engine of that time).
TEST(RecordedCurves, WithoutAnAccuracyTargetEveryCaseKeepsItsBits) {
  static const std::pair<const char*, uint64_t> before[] = {
      {"cv 4/4 default", 0x8c1997b75ed38557ull},
      {"cv all quarters", 0xe09368d74cebd365ull},
      {"cv 1/4 quasi-reversible", 0xe6ba12d68c59677cull},
      {"cv 2/4 two electrons", 0x117b0acf45715044ull},
      {"cv 3/4 at 320 K, slower product", 0x4ebc11360608656aull},
      {"cv ramp", 0x61545fc5ea10a4e6ull},
      {"sdc on a dme", 0xd12f41afa98bf357ull},
      {"swv one leg", 0xe88990670f9cd3a4ull},
      {"swv catalytic with double layer", 0xeb1b71141c928b78ull},
      {"ca two steps", 0x5c14c18b454dd919ull},
      {"ir resistance with measured current", 0x764a5152ba713c6full},
      {"ir double layer, simulation mode", 0x572dd5b17c7e1cecull},
      {"holds and three legs", 0x8918c3dd3666f9c2ull},
      {"three cycles, second stored", 0x8c7c1d52d3f69bd8ull},
      {"two cycles, first stored", 0x91c04aaa2b28b7b9ull},
      {"ec kf 10 fast", 0xd2bf55fd7cb49383ull},
      {"ec reversible exact", 0x891b470030e6bcbbull},
      {"ce first order exact", 0xc3b067ed93491817ull},
      {"dimerisation second order exact", 0x4c7420e2b44dca16ull},
      {"second order both sides fast", 0xefa2ef5109ebee29ull},
      {"linked couples ee and a separate couple", 0x44936c5152af9f52ull},
      {"couples out of chain order", 0x37071d3e153a3255ull},
      {"six species four reactions", 0xe39b7b200574eb83ull},
      {"ec' k 1e4", 0x3855bb9e15d4bcbcull},
  };
  ASSERT_EQ(std::size(before), cases().size());
  for (size_t n = 0; n < cases().size(); ++n) {
    const CurveCase& c = cases()[n];
    ASSERT_STREQ(before[n].first, c.name);
    const auto f = simulate(c);
    ASSERT_EQ(f->model.par.AC, 0.0f) << c.name;
    EXPECT_EQ(curve_digest(*f), before[n].second) << c.name;
  }
}

}  // namespace
}  // namespace zan
