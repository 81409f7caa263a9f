// The mechanism and parameter screens as drawn: texts, positions and colours.
#include "setup/edit_setup.h"
#include "setup/screens.h"
#include "tests/setup/setup_fixture.h"

namespace zan {
namespace {

// Attributes hold the foreground colour in the low four bits and the background above them, so
// 0x0F and 0x0A are both text on black.
constexpr uint8_t kWhiteAttr = 0x0F;
constexpr uint8_t kGreenAttr = 0x0A;

// Adds one reaction and one range to the base set-up, so each kind of row on the screen has
// exactly one entry, apart from the species row, which has two. The expected rows and columns
// below depend on these counts.
class MechanismScreen : public SetupTest {
 protected:
  MechanismScreen() {
    two_species_one_couple();
    Model& m = model();
    m.mech.nchem = 1;
    m.mech.chem[0] = ChemicalReaction{1, 0, 2, 0, 1.0, 0};
    m.ranges.nranges = 1;
    m.ranges.lo[0] = 0;
    m.ranges.hi[0] = 100;
  }
  // Appends one selection code that packs the zero-based item index and the kind: species 2 is
  // index 1, so its code is 8 * 1 + kind. Earlier selections stay in the list until opt.count is
  // reset.
  void select(int index, int kind) {
    Model& m = model();
    m.opt.codes[m.opt.count++] = static_cast<int16_t>(8 * index + kind);
  }
};

TEST_F(MechanismScreen, TextsAndPositions) {
  draw_mechanism_screen(*app, "revers.mec");
  EXPECT_EQ(text(32, 1, 15), "/* Mechanism */");
  EXPECT_TRUE(attr_run(32, 1, 15, 0x03));
  // Columns are 1-based and string offsets 0-based, so offset 59 is column 60, where the colour
  // check on the next line starts.
  EXPECT_EQ(row(1).substr(59), "[revers.mec]");
  EXPECT_TRUE(attr_run(60, 1, 12, 0x0E));
  EXPECT_EQ(row(3), "[ 1]  1.00 1.00e-05 [ 2]  0.00 1.00e-05");
  // The couple stores its potential in millivolts and the screen shows volts: -200 becomes -0.200
  // V.
  EXPECT_EQ(row(5), "[ 1]     1 + 1e <\xC4\xC4>  2    E=-0.200 V      Ke= 1.00000e-02     \xE0= 0.50000");
  EXPECT_EQ(row(7), "[ 1]     1 +  0 <\xC4\xC4>  2 +  0               Kf= 1.00000e+00    Kb= 0.00000e+00");
  EXPECT_EQ(row(9), "Graph output is NOT scaled (use SF to change; for best-fit only).");
  EXPECT_EQ(row(11), "Range to Optimize [ 1]:   low=   0   high= 100");
  EXPECT_EQ(row(13), "COMMAND: [sa|ex|o|r|sf] {kf|kb|e|ke|a|n|d|c} {num} {value}");
  EXPECT_EQ(row(14), "\xC4\xC4>");
  // The prompt fills columns 1 to 3, so typing starts at column 4.
  EXPECT_EQ(con().where_x(), 4);
  EXPECT_EQ(con().where_y(), 14);

  // Numbers in their colours, values in white while nothing is selected.
  EXPECT_TRUE(attr_run(1, 3, 4, 0x0C));
  // An entry is a 4-column number and 16 columns of values, which puts the second species at
  // column 21.
  EXPECT_TRUE(attr_run(5, 3, 16, kWhiteAttr));
  EXPECT_TRUE(attr_run(21, 3, 4, 0x0C));
  EXPECT_TRUE(attr_run(1, 5, 4, 0x0D));
  EXPECT_TRUE(attr_run(5, 5, 69, kWhiteAttr));
  EXPECT_TRUE(attr_run(1, 7, 4, 0x09));
  EXPECT_TRUE(attr_run(5, 7, 73, kWhiteAttr));
  EXPECT_TRUE(attr_run(1, 11, 26, kGreenAttr));
  EXPECT_TRUE(attr_run(27, 11, 20, kWhiteAttr));
  EXPECT_TRUE(attr_run(1, 13, 58, kWhiteAttr));

  // Redrawing on the same console also checks that the new text replaces the old, here with an
  // empty file name that leaves only the brackets.
  model().scale.scaled = 1;
  draw_mechanism_screen(*app, "");
  EXPECT_EQ(row(1).substr(59), "[]");
  EXPECT_EQ(row(9), "Graph output is scaled (use SF to change; for best-fit only).");
  // A fit from several starts says so under the scaling; the rest moves down.
  app->fit_starts = 4;
  draw_mechanism_screen(*app, "revers.mec");
  EXPECT_EQ(row(11), "A fit runs from 4 starts (use MS to change).");
  EXPECT_EQ(row(13), "Range to Optimize [ 1]:   low=   0   high= 100");
  EXPECT_EQ(row(15), "COMMAND: [sa|ex|o|r|sf] {kf|kb|e|ke|a|n|d|c} {num} {value}");
}

TEST_F(MechanismScreen, SelectedValuesAreLightGreen) {
  // One entry for each selectable value: its kind, then the row, first column and width of the
  // cells that change colour. Widths include padding, so neighbouring fields meet: the
  // concentration of species 2 covers columns 25 to 31 and D starts at 32.
  struct Field {
    int kind;
    int row;
    int col;
    int len;
  } fields[] = {
      {PK_C, 3, 25, 7},  {PK_D, 3, 32, 9},  // species 2
      {PK_N, 5, 14, 3},  {PK_E, 5, 28, 16},  {PK_KE, 5, 44, 20},
      {PK_A, 5, 64, 10}, {PK_KF, 7, 44, 19}, {PK_KB, 7, 63, 15},
  };
  for (const auto& f : fields) {
    // select() appends, so without this reset the fields of earlier passes would still be green.
    model().opt.count = 0;
    // Concentration and D are selected on species 2, which leaves species 1 as the unselected item
    // of the same kind; the other kinds have a single item, index 0.
    select(f.kind == PK_C || f.kind == PK_D ? 1 : 0, f.kind);
    draw_mechanism_screen(*app, "x.mec");
    // Both loops bind references into the same array, so comparing addresses tells whether g is
    // the selected field. With copies the addresses would never match.
    for (const auto& g : fields) {
      EXPECT_TRUE(attr_run(g.col, g.row, g.len, &g == &f ? kGreenAttr : kWhiteAttr))
          << "selected kind " << f.kind << ", field of kind " << g.kind;
    }
    // The same kind of the other item stays white.
    EXPECT_TRUE(attr_run(5, 3, 16, kWhiteAttr));
  }
}

// Needs only a console and scripted keys, so it builds its own Platform without an App. The key is
// queued before the call because warn_key waits for one.
TEST(WarnKey, BlinksRingsAndWaitsForAKey) {
  Platform platform;
  TestPresenter keys;
  platform.attach(&keys);
  Console& con = platform.console;
  con.text_color(15);
  con.goto_xy(1, 23);
  keys.keys("q");
  EXPECT_EQ(warn_key(con, "Command Error\a    %s", "...Strike a key..."), 'q');
  // The \a rings the bell and takes no cell: 13 characters, 4 blanks and the 18 of the inserted
  // text make 35.
  std::string r = con.row_text(23);
  EXPECT_EQ(r.substr(0, 35), "Command Error    ...Strike a key...");
  // 0x8F is the white 0x0F with the blink bit 0x80 added. The console's own attribute must be back
  // at 0x0F afterwards, or later text would blink too.
  for (int c = 1; c <= 35; ++c) EXPECT_EQ(con.cell(c, 23).attr, 0x8F) << c;
  EXPECT_EQ(keys.bells(), 1);
  EXPECT_EQ(con.attribute(), 0x0F);
  EXPECT_EQ(keys.keys_left(), 0u);
}

class ParameterScreen : public SetupTest {
 protected:
  ParameterScreen() { two_species_one_couple(); }
  void draw() { draw_parameter_screen(*app); }
  // The live parameters of the model. Drawing also writes derived values back into them, such as
  // ST, NP or SR, so tests read them again after draw().
  ExperimentParameters& par() { return model().par; }
  /// The left half (columns 1 to 39) and the right half (from column 40) of a row.
  std::string left(int r) {
    // For a blank half find_last_not_of gives npos, and npos + 1 wraps to 0, so erase clears the
    // whole string.
    std::string s = text(1, r, 39);
    return s.erase(s.find_last_not_of(' ') + 1);
  }
  // row() drops trailing blanks, so a short row has no column 40; the guard keeps substr from
  // throwing on it.
  std::string right(int r) { return row(r).size() < 40 ? "" : row(r).substr(39); }
};

TEST_F(ParameterScreen, CyclicVoltammetryDefaults) {
  draw();
  EXPECT_EQ(text(28, 1, 24), "/* Cyclic Voltammetry */");
  EXPECT_TRUE(attr_run(28, 1, 24, 0x03));
  EXPECT_EQ(row(3), "CO  Comment:");
  EXPECT_EQ(left(5), "CP  Condition Potential    pass");
  EXPECT_EQ(right(5), "IP  Initial Potential     0.000 (V)");
  EXPECT_EQ(left(6), "CT  Condition Time         pass");
  EXPECT_EQ(right(6), "V1  Vertex 1 Potential   -1.000 (V)");
  EXPECT_EQ(left(7), "ET  Equilibration Time     pass");
  EXPECT_EQ(right(7), "V2  Vertex 2 Potential     pass");
  EXPECT_EQ(right(8), "VD  Vertex Delay           pass");
  EXPECT_EQ(left(9), "SR  Scan Rate             0.200 (V/s)");
  EXPECT_EQ(right(9), "FP  Final Potential       0.000 (V)");
  EXPECT_EQ(left(10), "SI  Scan Increment            2 (mV)");
  // Derived as increment over scan rate: 2 mV / 0.2 V/s = 10 ms.
  EXPECT_EQ(left(11), "ST  Step Time            10.000 (ms)");
  EXPECT_EQ(right(11), "NC  Number of Cycle           1");
  EXPECT_EQ(left(12), "AM  Acquisition Mode        4/4");
  EXPECT_EQ(right(12), "SC  Store Cycle               1");
  // From 0 to -1.000 V and back is 2000 mV, or 1000 steps of 2 mV; the starting point makes 1001.
  EXPECT_EQ(left(13), "NP  No of Point (Calc.)    1001");
  EXPECT_EQ(right(13), "IR  IR mode                None");
  EXPECT_EQ(left(14), "NI  SI/ST Subdivisions       12");
  EXPECT_EQ(row(15), "WE  Working Electrode     Solid");
  EXPECT_EQ(row(16), "AP  Approx. Chem.          Fast");
  EXPECT_EQ(left(17), "AR  Electrode Area       0.0100 (cm2)");
  EXPECT_EQ(right(17), "TE  Temperature            25.0 (C)");
  EXPECT_EQ(row(20), "Command, CV, SWV, CA, SDC or RUN to start simulation");
  EXPECT_EQ(row(22), "Command:");
  EXPECT_EQ(con().where_x(), 10);
  EXPECT_EQ(con().where_y(), 22);
  // Only the point count is black on light grey; the rest is white on black.
  EXPECT_TRUE(attr_run(1, 13, 30, 0x70));
  EXPECT_TRUE(attr_run(1, 14, 30, kWhiteAttr));
  EXPECT_TRUE(attr_run(40, 13, 31, kWhiteAttr));
  EXPECT_TRUE(attr_run(1, 5, 31, kWhiteAttr));
  EXPECT_EQ(con().attribute(), kWhiteAttr);
  EXPECT_EQ(par().NP, 1001);
  EXPECT_EQ(par().NI, 12);
}

TEST_F(ParameterScreen, ScanRateFormatsAndAcquisitionModes) {
  // A rate of 0.05 V/s is shown in mV/s, while 0.1 further down is already shown in V/s. The step
  // time follows the rate: 2 mV / 0.05 V/s = 40 ms.
  par().SR = 0.05;
  par().AM = AM_ALL;
  draw();
  EXPECT_EQ(left(9), "SR  Scan Rate            50.000 (mV/s)");
  EXPECT_EQ(left(11), "ST  Step Time            40.000 (ms)");
  EXPECT_DOUBLE_EQ(par().ST, 0.04);
  EXPECT_EQ(left(12), "AM  Acquisition Mode        All");
  // Acquiring all gives four points per step: 4 * 1001 = 4004.
  EXPECT_EQ(left(13), "NP  No of Point (Calc.)    4004");
  par().SR = 0.1;
  par().AM = AM_RAMP;
  draw();
  EXPECT_EQ(left(9), "SR  Scan Rate             0.100 (V/s)");
  EXPECT_EQ(left(12), "AM  Acquisition Mode       Ramp");
}

TEST_F(ParameterScreen, SquareWave) {
  par().technique = Technique::SWV;
  // The frequency sets the step time here: 1 / 25 Hz = 40 ms.
  par().FR = 25;
  draw();
  EXPECT_EQ(text(25, 1, 29), "/* Square Wave Voltammetry */");
  EXPECT_TRUE(attr_run(25, 1, 29, 0x03));
  EXPECT_EQ(left(9), "FR  Frequency              25.0 (Hz)");
  EXPECT_EQ(left(12), "PH  Pulse Height             30 (mV)");
  EXPECT_EQ(left(11), "ST  Step Time            40.000 (ms)");
  // 2004 is 4 * 501, and 501 is the number of points from 0 to -1.000 V in 2 mV steps, one way.
  EXPECT_EQ(left(13), "NP  No of Point (Calc.)    2004");
  EXPECT_EQ(right(6), "V1  Vertex 1 Potential   -1.000 (V)");
}

// The reverse of cyclic voltammetry: the step time is entered and the rate follows from it, 2 mV /
// 0.5 s = 4 mV/s, and is stored in V/s as 0.004.
TEST_F(ParameterScreen, SampledDcDerivesTheScanRate) {
  par().technique = Technique::SDC;
  par().ST = 0.5;
  draw();
  EXPECT_EQ(text(25, 1, 29), "/* Sampled DC Polarography */");
  EXPECT_EQ(left(9), "SR  Scan Rate             4.000 (mV/s)");
  EXPECT_DOUBLE_EQ(par().SR, 0.004);
  EXPECT_EQ(left(11), "ST  Step Time           500.000 (ms)");
  EXPECT_EQ(left(12), "");  // no acquisition mode outside CV
}

// This technique reuses fields of the sweep: V1 and V2 hold the two potentials in millivolts and
// VD the first time in seconds.
TEST_F(ParameterScreen, Chronoamperometry) {
  par().technique = Technique::CA;
  par().V1 = 1;   // E1
  par().VD = -1;  // T1 not set: shown as 1 s
  draw();
  EXPECT_EQ(text(28, 1, 23), "/* ChronoAmperometry */");
  EXPECT_EQ(right(6), "E1  First Potential       0.001 (V)");
  EXPECT_EQ(right(7), "T1  First Acq. Time       1.000 (s)");
  EXPECT_EQ(right(8), "E2  Second Potential       pass");
  EXPECT_EQ(right(9), "T2  Second Acq. Time       pass");
  EXPECT_EQ(left(11), "TP  Time per Point       10.000 (ms)");
  EXPECT_EQ(left(10), "");
  // 1 s at 10 ms per point is 100 points, and the count carries 10 more. The second step of 0.5 s
  // below adds 50, giving 160.
  EXPECT_EQ(left(13), "NP  No of Point (Calc.)     110");
  // The default replaces the unset time in the model as well as on the screen.
  EXPECT_EQ(par().VD, 1.0f);
  par().V2 = -500;
  par().T2 = 0.5f;
  draw();
  EXPECT_EQ(right(8), "E2  Second Potential     -0.500 (V)");
  EXPECT_EQ(right(9), "T2  Second Acq. Time      0.500 (s)");
  EXPECT_EQ(left(13), "NP  No of Point (Calc.)     160");
}

TEST_F(ParameterScreen, ElectrodeOhmicDropAndConditioning) {
  ExperimentParameters& p = par();
  p.WE = ElectrodeKind::DME;
  p.AP = ChemApprox::Exact;
  p.IR = IrMode::DoubleLayer;
  p.DL = 20e-6f;
  // The resistance is stored in thousandths of an ohm, the double layer in farads and the
  // temperature in kelvin: 310.15 - 273.15 = 37.0 C.
  p.RU = 100000;  // 100 ohm
  p.CP = 100;
  p.CT = 5;
  // Zero is a real equilibration time and is shown as 0.0, unlike the unset value, which is shown
  // as "pass".
  p.ET = 0;
  p.TE = 310.15f;
  std::snprintf(p.CO, sizeof p.CO, "first run");
  draw();
  EXPECT_EQ(row(3), "CO  Comment: first run");
  EXPECT_EQ(left(5), "CP  Condition Potential   0.100 (V)");
  EXPECT_EQ(left(6), "CT  Condition Time          5.0 (s)");
  EXPECT_EQ(left(7), "ET  Equilibration Time      0.0 (s)");
  // The double layer entry shares this row, so only the left part is compared.
  EXPECT_EQ(row(15).substr(0, 31), "WE  Working Electrode       DME");
  EXPECT_EQ(left(16), "AP  Approx. Chem.         Exact");
  EXPECT_EQ(left(17), "MF  Mercury Flow         0.0100 (mg/s)");
  EXPECT_EQ(right(13), "IR  IR mode                  DL");
  EXPECT_EQ(right(14), "RU  Uncomp. Res.            100 (\xEA)");
  EXPECT_EQ(right(15), "DL  Double Layer C.      20.000 (uF)");
  EXPECT_EQ(right(17), "TE  Temperature            37.0 (C)");

  // With an entered resistance the RU row stays and the double layer row must disappear from the
  // earlier drawing. Leaving DME also turns row 17 from mercury flow back to electrode area.
  p.IR = IrMode::ResistanceEntered;
  p.WE = ElectrodeKind::HMDE;
  draw();
  EXPECT_EQ(right(13), "IR  IR mode                  RU");
  EXPECT_EQ(right(14), "RU  Uncomp. Res.            100 (\xEA)");
  EXPECT_EQ(right(15), "");
  EXPECT_EQ(row(15).substr(0, 31), "WE  Working Electrode      HMDE");
  EXPECT_EQ(left(17), "AR  Electrode Area       0.0100 (cm2)");

  p.IR = IrMode::None;
  draw();
  EXPECT_EQ(right(14), "");
}

}  // namespace
}  // namespace zan
