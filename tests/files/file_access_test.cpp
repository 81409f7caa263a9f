#include "files/file_access.h"

#include <gtest/gtest.h>

namespace zan {
namespace {

// The extension is the text from the first "." of the last path component, kept as
// written; the kind compares it in any case.
TEST(FileNames, ExtensionAndKindByTheTextFromTheFirstDot) {
  struct Case {
    const char* name;
    const char* ext;
    FileKind kind;
  } cases[] = {
      {"", "", FileKind::Keyboard},
      {"A.MEC", ".MEC", FileKind::Mechanism},
      {"a.Fit", ".Fit", FileKind::Fit},
      {"x.prn", ".prn", FileKind::Ascii},
      {"x.PRN", ".PRN", FileKind::Ascii},
      {"x.sim", ".sim", FileKind::Sim},
      {"X.SIM", ".SIM", FileKind::Sim},
      {"x.dat", ".dat", FileKind::M270},
      {"a.b.mec", ".b.mec", FileKind::M270},
      {"x.sim.prn", ".sim.prn", FileKind::M270},
      {"noext", "", FileKind::M270},
      {"../dir.x/run.mec", ".mec", FileKind::Mechanism},  // only the last component counts
      {"run.sim/x", "", FileKind::M270},
      {"dir/long_name_here.sim", ".sim", FileKind::Sim},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extension_of(c.name), c.ext) << c.name;
    EXPECT_EQ(kind_of(c.name), c.kind) << c.name;
  }
}

TEST(FileNames, WithExtensionReplacesFromTheFirstDotOfTheLastComponent) {
  struct Case {
    const char* name;
    const char* ext;
    const char* expect;
  } cases[] = {
      {"revers.mec", ".sim", "revers.sim"},
      {"revers", ".fit", "revers.fit"},
      {"a.b.mec", ".fit", "a.fit"},
      {"../dir.x/run", ".svg", "../dir.x/run.svg"},
      {"../dir.x/run.SIM", ".mec", "../dir.x/run.mec"},
      {"", ".sim", ".sim"},
  };
  for (const Case& c : cases) EXPECT_EQ(with_extension(c.name, c.ext), c.expect) << c.name;
}

}  // namespace
}  // namespace zan
