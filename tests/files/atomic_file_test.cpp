// Saves that keep their promise: a save that fails at any write, the sync, the close
// or the rename leaves the previous file exactly as it was and no temporary file; a
// replaced file keeps its permission bits; temporaries left by a killed save of the
// same target go at the next save.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "files/atomic_file.h"
#include "files/curve_file.h"
#include "files/fit_file.h"
#include "files/mechanism_file.h"
#include "files/series_sync.h"
#include "tests/files/temp_dir.h"
#include "tests/one_couple.h"

namespace zan {
namespace {

namespace fs = std::filesystem;
using testing_files::read_bytes;
using testing_files::TempDir;

// A model with a mechanism and a curve of 41 points: every writer has something
// to write, in many writes when the stream is unbuffered.
std::unique_ptr<Model> saved_model(double ke) {
  auto m = std::make_unique<Model>();
  test::one_couple(*m, ke);
  m->par.segments = 1;
  m->par.IP = 0;
  m->par.FP = -80;
  m->par.NP = 41;
  m->curves.nexp = 41;
  for (int i = 0; i < 41; ++i) {
    m->curves.epot[i] = static_cast<int16_t>(-2 * i);
    m->curves.isim[i] = m->curves.iexp[i] = static_cast<float>(i * ke) * 1e-9f;
  }
  return m;
}

// Temporary files in the folder: one left behind shows here.
std::vector<std::string> temporaries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.find(".tmp") != std::string::npos) names.push_back(name);
  }
  return names;
}

struct Writer {
  const char* name;
  const char* file;
  const char* message;  // with the path for %s
  std::function<void(Model&, const std::string&)> put;
};

const Writer kWriters[] = {
    {"mechanism", "w.mec", "Unable to write [%s].", [](Model& m, const std::string& p) { put_mechanism(m, p); }},
    {"simulation", "w.sim", "Unable to write simulation file [%s].",
     [](Model& m, const std::string& p) { put_curve(m, p); }},
    {"ascii", "w.prn", "Unable to write simulation file [%s].",
     [](Model& m, const std::string& p) { put_curve(m, p); }},
    {"best fit", "w.fit", "Unable to write fitfile [%s].", [](Model& m, const std::string& p) { put_fit(m, p); }},
};

class AtomicSave : public testing::Test {
 protected:
  void TearDown() override { AtomicFile::fail_operation_for_testing(-1); }
  TempDir dir;
};

TEST_F(AtomicSave, AFailureAtAnyOperationKeepsThePreviousFile) {
  for (const Writer& w : kWriters) {
    const std::string path = dir.path(w.file);
    auto before = saved_model(1e4);
    auto after = saved_model(0.01);
    w.put(*after, path);
    const std::string new_bytes = read_bytes(path);
    w.put(*before, path);
    const std::string old_bytes = read_bytes(path);
    ASSERT_NE(old_bytes, new_bytes) << w.name;

    char expected[256];
    std::snprintf(expected, sizeof expected, w.message, path.c_str());
    int operation = 0;
    for (;; ++operation) {
      AtomicFile::fail_operation_for_testing(operation);
      try {
        w.put(*after, path);
      } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), expected) << w.name << " operation " << operation;
        EXPECT_TRUE(temporaries(dir.dir()).empty()) << w.name << " operation " << operation;
        // Only the folder's sync comes after the rename: the new file is then whole.
        const std::string now = read_bytes(path);
        if (now == new_bytes) break;
        ASSERT_EQ(now, old_bytes) << w.name << " operation " << operation;
        continue;
      }
      ADD_FAILURE() << w.name << ": operation " << operation << " did not fail";
      break;
    }
    // Each print of the writer its own write, then the sync, the close and the rename
    // failed in turn.
    EXPECT_GT(operation, 4) << w.name;
    AtomicFile::fail_operation_for_testing(operation + 1);
    w.put(*before, path);
    AtomicFile::fail_operation_for_testing(-1);
    EXPECT_EQ(read_bytes(path), old_bytes) << w.name;
  }
}

TEST_F(AtomicSave, AReplacedFileKeepsItsPermissions) {
  auto m = saved_model(1e4);
  for (mode_t mode : {0444, 0600, 0640, 0755}) {
    const std::string path = dir.path("p.mec");
    put_mechanism(*m, path);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    put_mechanism(*m, path);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    fs::remove(path);
  }
  // A series save replaces a file as any save does.
  for (mode_t mode : {0444, 0600, 0640, 0755}) {
    const std::string path = dir.path("p.sim");
    put_curve(*m, path, SaveSync::Later);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    put_curve(*m, path, SaveSync::Later);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    fs::remove(path);
  }
  // A new file gets what the umask leaves of rw-rw-rw-.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  for (SaveSync sync : {SaveSync::Each, SaveSync::Later}) {
    const std::string fresh = dir.path("fresh.sim");
    put_curve(*m, fresh, sync);
    struct stat st;
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
    fs::remove(fresh);
  }
}

// The pid of a process that has ended.
long ended_pid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST_F(AtomicSave, TemporariesOfAKilledSaveGoAtTheNextSave) {
  const long dead = ended_pid();
  const long alive = static_cast<long>(::getppid());
  const std::string stale = "k.sim.tmp" + std::to_string(dead);
  const std::string running = "k.sim.tmp" + std::to_string(alive);  // a save under way
  const std::string other_target = "j.sim.tmp" + std::to_string(dead);
  const std::string not_ours = "k.sim.tmp12ab";
  for (const std::string& name : {stale, running, other_target, not_ours}) dir.write(name, "partial");

  auto m = saved_model(1e4);
  put_curve(*m, dir.path("k.sim"));
  EXPECT_FALSE(fs::exists(dir.path(stale)));
  EXPECT_TRUE(fs::exists(dir.path(running)));
  EXPECT_TRUE(fs::exists(dir.path(other_target)));
  EXPECT_TRUE(fs::exists(dir.path(not_ours)));
  EXPECT_TRUE(fs::exists(dir.path("k.sim")));
}

// The many curve files of a grid: saved whole without a sync of their own, the stale
// temporaries of the folder removed once before and the file system synced once after.
TEST_F(AtomicSave, ASeriesOfSavesSyncedOnceKeepsEveryPromiseButTheSync) {
  const long dead = ended_pid();
  const long alive = static_cast<long>(::getppid());
  for (const std::string& name : {"a.sim.tmp" + std::to_string(dead), "b.prn.tmp" + std::to_string(dead),
                                  "a.sim.tmp" + std::to_string(alive), std::string("a.sim.tmp12ab")}) {
    dir.write(name, "partial");
  }
  remove_stale_temporaries_in(dir.dir().string());
  EXPECT_EQ(temporaries(dir.dir()).size(), 2u);  // the running save's and the foreign name
  EXPECT_TRUE(fs::exists(dir.path("a.sim.tmp" + std::to_string(alive))));

  auto m = saved_model(1e4);
  put_curve(*m, dir.path("each.sim"));
  put_curve(*m, dir.path("later.sim"), SaveSync::Later);
  EXPECT_EQ(read_bytes(dir.path("later.sim")), read_bytes(dir.path("each.sim")));
  SeriesSync series(dir.dir().string());
  for (int k = 0; k < 3 * SeriesSync::kSavesPerSync + 1; ++k) series.saved();  // three syncs on the way
  EXPECT_TRUE(series.finish());
  SeriesSync nowhere(dir.path("no/such/folder"));
  nowhere.saved();
  EXPECT_FALSE(nowhere.finish());
  {
    SeriesSync dropped(dir.dir().string());  // a series stopped by an error: no hang, no sync
    for (int k = 0; k < SeriesSync::kSavesPerSync; ++k) dropped.saved();
  }
  // A failure is still a failure, and the previous file stays.
  for (int op = 0; op < 3; ++op) {
    AtomicFile::fail_operation_for_testing(op);
    auto changed = saved_model(2e4);
    EXPECT_THROW(put_curve(*changed, dir.path("later.sim"), SaveSync::Later), FatalError) << op;
    EXPECT_EQ(read_bytes(dir.path("later.sim")), read_bytes(dir.path("each.sim"))) << op;
  }
  EXPECT_EQ(temporaries(dir.dir()).size(), 2u);
}

// The names in the folder, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A curve written on one thread and put in place, or dropped, on another: until it is
// placed the folder is as it was (the file has no name in it yet); a file never put in
// place leaves nothing behind.
TEST_F(AtomicSave, ACurveWrittenAsideIsInPlaceOnlyOnceItIsPlaced) {
  auto old_curve = saved_model(1e4);
  auto new_curve = saved_model(0.01);
  const std::string path = dir.path("aside.sim");
  put_curve(*old_curve, path);
  const std::string old_bytes = read_bytes(path);
  put_curve(*new_curve, dir.path("direct.sim"), SaveSync::Later);
  {
    AtomicFile kept, dropped, fresh;
    write_curve_aside(CurveToWrite{new_curve->par, new_curve->scale, new_curve->curves}, path, kept,
                      SaveSync::Started);
    write_curve_aside(CurveToWrite{old_curve->par, old_curve->scale, old_curve->curves}, dir.path("never.sim"),
                      dropped);
    write_curve_aside(CurveToWrite{new_curve->par, new_curve->scale, new_curve->curves}, dir.path("new.sim"),
                      fresh);
    EXPECT_EQ(read_bytes(path), old_bytes);
    EXPECT_EQ(names_in(dir.dir()), (std::vector<std::string>{"aside.sim", "direct.sim"}));
    place_curve(kept, path);                  // over a file
    place_curve(fresh, dir.path("new.sim"));  // under a new name
    EXPECT_EQ(read_bytes(path), read_bytes(dir.path("direct.sim")));
    EXPECT_EQ(read_bytes(dir.path("new.sim")), read_bytes(dir.path("direct.sim")));
    EXPECT_THROW(place_curve(kept, path), FatalError);  // placed once only
  }
  EXPECT_EQ(names_in(dir.dir()), (std::vector<std::string>{"aside.sim", "direct.sim", "new.sim"}));
}

// A series save named by the thread that wrote it, where no file has its name yet:
// whole under its name at once, kept by place(), gone again when it is dropped
// instead; a name that is taken is left to place(), which replaces the file in its
// turn. Both kinds of series save, unnamed and with a named temporary.
TEST_F(AtomicSave, ASeriesSaveNamedEarlyIsWholeAndGoesUnlessPlaced) {
  auto m = saved_model(1e4);
  auto other = saved_model(0.01);
  put_curve(*m, dir.path("each.sim"));
  const std::string bytes = read_bytes(dir.path("each.sim"));
  const CurveToWrite curve{m->par, m->scale, m->curves};
  for (bool named_temporary : {false, true}) {
    SCOPED_TRACE(named_temporary);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const pid_t child = named_temporary ? ::fork() : 0;
    if (child > 0) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
      continue;
    }
    // In the child every failure is an exit status, in the parent an expectation.
    auto check = [&](bool ok, int code) {
      if (named_temporary && !ok) ::_exit(code);
      EXPECT_TRUE(ok) << code;
    };
    // A quarter of 32 descriptors held by unnamed files written before: the saves
    // below take named temporaries.
    std::vector<std::unique_ptr<AtomicFile>> fillers;
    if (named_temporary) {
      const rlimit few{32, saved.rlim_max};
      if (::setrlimit(RLIMIT_NOFILE, &few) != 0) ::_exit(20);
      for (int k = 0; k < 8; ++k) {
        fillers.push_back(std::make_unique<AtomicFile>());
        write_curve_aside(curve, dir.path("f" + std::to_string(k) + ".sim"), *fillers.back(), SaveSync::Later);
      }
      if (!temporaries(dir.dir()).empty()) ::_exit(21);
    }
    put_curve(*other, dir.path("taken.sim"));
    const std::string taken_bytes = read_bytes(dir.path("taken.sim"));
    {
      AtomicFile kept, dropped, taken;
      write_curve_aside(curve, dir.path("kept.sim"), kept, SaveSync::Started);
      write_curve_aside(curve, dir.path("dropped.sim"), dropped, SaveSync::Later);
      write_curve_aside(curve, dir.path("taken.sim"), taken, SaveSync::Later);
      check(temporaries(dir.dir()).size() == (named_temporary ? 3u : 0u), 1);
      check(kept.name_if_free() && dropped.name_if_free(), 2);
      check(!taken.name_if_free(), 3);
      check(read_bytes(dir.path("kept.sim")) == bytes && read_bytes(dir.path("dropped.sim")) == bytes, 4);
      check(read_bytes(dir.path("taken.sim")) == taken_bytes, 5);  // as it was until placed
      check(temporaries(dir.dir()).size() == (named_temporary ? 1u : 0u), 6);
      check(kept.place() && taken.place(), 7);
      check(!kept.place(), 8);  // placed once only
      check(read_bytes(dir.path("taken.sim")) == bytes, 9);
    }
    check(fs::exists(dir.path("kept.sim")) && !fs::exists(dir.path("dropped.sim")), 10);
    check(temporaries(dir.dir()).empty(), 11);
    // A save synced on its own (each file before its rename) is not named early.
    AtomicFile each;
    check(each.open(dir.path("each2.sim"), SaveSync::Each) && each.finish() && !each.name_if_free(), 12);
    check(!fs::exists(dir.path("each2.sim")), 13);
    if (named_temporary) ::_exit(0);
    fs::remove(dir.path("kept.sim"));
    fs::remove(dir.path("taken.sim"));
  }
}

// An unnamed file is linked by its descriptor where the system allows it (most ask a
// privilege for that), else through /proc: both ways place a file new and over an
// earlier one.
TEST_F(AtomicSave, ASeriesSaveIsPlacedByEitherLink) {
  auto m = saved_model(1e4);
  auto other = saved_model(0.01);
  put_curve(*m, dir.path("each.sim"));
  for (bool through_proc : {false, true}) {
    AtomicFile::link_through_proc_for_testing(through_proc);
    put_curve(*other, dir.path("over.sim"));
    put_curve(*m, dir.path("new.sim"), SaveSync::Later);
    put_curve(*m, dir.path("over.sim"), SaveSync::Started);
    EXPECT_EQ(read_bytes(dir.path("new.sim")), read_bytes(dir.path("each.sim"))) << through_proc;
    EXPECT_EQ(read_bytes(dir.path("over.sim")), read_bytes(dir.path("each.sim"))) << through_proc;
    EXPECT_TRUE(temporaries(dir.dir()).empty()) << through_proc;
    fs::remove(dir.path("new.sim"));
  }
  AtomicFile::link_through_proc_for_testing(false);
}

// Series saves hold a descriptor each until they are placed; past a quarter of the
// process's descriptors the next ones take named temporary files, and every one of
// them is placed whole. In a child process whose descriptor limit is 64: 16 such.
TEST_F(AtomicSave, SavesInFlightBeyondTheirShareOfDescriptorsTakeNamedTemporaries) {
  auto m = saved_model(1e4);
  put_curve(*m, dir.path("direct.sim"), SaveSync::Later);
  const std::string expected = read_bytes(dir.path("direct.sim"));
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit few{64, 64};
    if (::setrlimit(RLIMIT_NOFILE, &few) != 0) ::_exit(10);
    std::vector<std::unique_ptr<AtomicFile>> files;
    for (int k = 0; k < 20; ++k) {
      files.push_back(std::make_unique<AtomicFile>());
      write_curve_aside(CurveToWrite{m->par, m->scale, m->curves}, dir.path("s" + std::to_string(k) + ".sim"),
                        *files.back(), SaveSync::Started);
    }
    if (temporaries(dir.dir()).size() != 4) ::_exit(11);
    for (int k = 0; k < 20; ++k) place_curve(*files[k], dir.path("s" + std::to_string(k) + ".sim"));
    ::_exit(temporaries(dir.dir()).empty() ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(read_bytes(dir.path("s" + std::to_string(k) + ".sim")), expected) << k;
}

}  // namespace
}  // namespace zan
