// The analysis series: the odometer over the Analysis entries, the simulations of its
// combinations on a pool of worker threads, and the report.
//
// The committing thread (the caller's) owns the model, the console and every file.
// A producer walks the odometer ahead of it on a copy of the model and hands each
// combination's records to the pool; the workers simulate into records of their own
// (mechanism copy, profile area, SimState, curves), reduce the curve to its peak
// columns and write its curve file whole (AtomicFile), giving it its name at once
// where no file has that name yet. The committer then takes the results in grid
// order and does exactly what a one-thread run does at that point: applies the
// entries to the model, puts a curve file that replaces another in place (a link, or
// a rename), writes the row, flushes the report and advances the odometer, reading a
// waiting key. A file named ahead of its row and never committed goes again.
// A key cuts the series there: the work computed ahead for the old order is thrown
// away, its curve files with it, and the producer starts again from the model's new
// state.
#include "analysis/analysis.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_report.h"
#include "analysis/curve_files.h"
#include "analysis/grid_lock.h"
#include "analysis/grid_report.h"
#include "analysis/grid_shards.h"
#include "analysis/peak_analysis.h"
#include "analysis/stop_signals.h"
#include "app/app.h"
#include "app/screen_observer.h"
#include "base/digest.h"
#include "base/fatal_error.h"
#include "base/ordered_pool.h"
#include "engine/run_checks.h"
#include "engine/run_size.h"
#include "engine/simulation.h"
#include "files/atomic_file.h"
#include "files/checked_stream.h"
#include "files/curve_file.h"
#include "files/mechanism_file.h"
#include "files/series_sync.h"
#include "model/accuracy_note.h"
#include "model/analysis_series.h"
#include "model/keywords.h"

namespace zan {

namespace {

const char kReport[] = "logout";

// One combination of the grid as the producer applied it.
struct RowTask {
  uint64_t row = 0;                     // 0-based, in the order the rows are written
  AnalysisEntry entries[MAX_ANALYSIS];  // with the row's current values
  std::string fault;                    // not empty: the combination is not simulated
  Mechanism mech;
  double conc[MAX_SPECIES] = {};
  ExperimentParameters par;
};

// What a worker made of it.
struct RowResult {
  std::string values;        // the entries' columns of the row
  std::string refusal;       // the engine's reason for not simulating it
  std::string couples;       // the peak columns of every couple
  ExperimentParameters par;  // after the run and the curve file (NI, RU, AM, NC written back)
  std::vector<float> isim;   // the simulated curve, NP points
  std::vector<int16_t> epot;
  int16_t NS_needed = 0;
  // The curve file, written but not yet in place; or why it could not be written.
  std::unique_ptr<AtomicFile> file;
  std::string file_name;
  std::string file_error;
};

// The records a worker simulates in, made once: its SimState (with its own profile
// area) and its curve buffers, which hold the experimental curve every run may read.
struct WorkerRecords {
  explicit WorkerRecords(const CurveBuffers& experiment) : curves(experiment) {}
  SimState state;
  CurveBuffers curves;
};

// A message of the engine as one line of a row.
std::string one_line(std::string s) {
  for (char& c : s) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A failure to store a result ends the run with the status of an unwritten result.
template <class Write>
void or_unwritten(Write write) {
  try {
    write();
  } catch (const FatalError& e) {
    throw FatalError(e.what(), kExitUnwritten);
  }
}

// The odometer over the first count entries of a model.
struct Odometer {
  Model& m;
  int count;

  /// Applies the current values to the model (NI starts at 1, an NI entry sets it)
  /// and counts the points.
  void apply() {
    m.par.NI = 1;
    for (int k = 0; k < count; ++k) apply_analysis_entry(m, k);
    m.par.NP = count_points_rounding_times(m.par);
  }

  /// The next combination; false when the grid is complete. With a console, a
  /// waiting key finishes the series of the entry being advanced; *cut tells.
  bool advance(Console* con, bool* cut) {
    for (int j = 0; j < count; ++j) {
      AnalysisEntry& a = m.analysis[j];
      a.current += a.step;
      bool finished = false;
      if (con && con->key_waiting()) {
        con->wait_key();
        finished = true;
        *cut = true;
      }
      if (!finished && a.current <= a.last) return true;
      a.current = a.first;
    }
    return false;
  }
};

class GridRun {
 public:
  GridRun(App& app, int count, const GridOptions& options, CheckedStream& report)
      : app_(app), m_(app.model), count_(count), options_(options), report_(report) {}
  // The workers first: the rows they may still run use the records below, and the
  // results they hold (curve files named ahead of their rows) go with the pool.
  ~GridRun() { pool_.reset(); }
  GridRun(const GridRun&) = delete;
  GridRun& operator=(const GridRun&) = delete;

  /// Runs rows [first, end) of the grid: the rows before first are applied to the
  /// model and passed over, as a run of the whole grid would have left it. Returns
  /// whether a key cut a series short: fewer rows than [first, end) holds. A stop
  /// signal ends the run after the row being committed (stopped_by() tells).
  bool run(uint64_t first, uint64_t end) {
    first_ = first;
    for (int k = 0; k < count_; ++k) m_.analysis[k].current = m_.analysis[k].first;
    Odometer committer{m_, count_};
    if (options_.write_curves) {
      remove_stale_temporaries_in(".");
      sync_ = std::make_unique<SeriesSync>(".");
    }
    bool more = true;
    for (uint64_t row = 0; row < first && more; ++row) {
      committer.apply();
      more = committer.advance(nullptr, nullptr);
    }
    if (!more || first >= end) return false;

    const int cores = options_.jobs > 0 ? options_.jobs : usable_cores();
    // One thread: the committer simulates itself, no worker is started.
    const int workers = cores > 1 ? cores : 0;
    // Workers are not what the series waits for: the files they write start their way
    // to the disk at once, and the sync at the end finds them there. On one thread that
    // would only slow the thread down.
    curve_sync_ = workers > 0 ? SaveSync::Started : SaveSync::Later;
    // One set of records per worker, and the committer's own after them (without
    // workers the pool's work runs on the committer's thread: one set in all).
    records_.resize(static_cast<size_t>(workers + 1));  // each made by its user, below
    curve_template_ = m_.curves;
    scale_ = m_.scale;
    pool_ = std::make_unique<Pool>(workers,
                                   [this](const RowTask& t, RowResult& r, int w) { simulate(t, r, records(w)); });
    Pool& pool = *pool_;
    // Rows computed ahead of the committer: a row much slower than its neighbours (a
    // rate constant varied over decades makes each cycle of the series end with its
    // slowest rows) holds the committer while the workers go on, so the window is
    // several rows a worker deep. A row in flight holds its points and a temporary file.
    const size_t window = workers > 0 ? 8 * static_cast<size_t>(workers) : 1;

    try {
      listed_.assign(end - first, false);
    } catch (const std::bad_alloc&) {
      fatal_error("Memory request failed [%s].", "Do_Analysis");
    }
    auto ahead = std::make_unique<Model>(m_);
    Odometer producer{*ahead, count_};
    uint64_t next_row = first;
    bool producing = true;
    for (;;) {
      while (producing && pool.in_flight() < window) {
        RowTask t;
        t.row = next_row++;
        prepare(producer, t);
        pool.submit(std::move(t));
        producing = next_row < end && producer.advance(nullptr, nullptr);
      }
      if (pool.in_flight() == 0) break;
      auto [task, result] = pool.take();
      committer.apply();
      // The producer predicts the model's state; where the committed rows changed it
      // otherwise (a result that was not simulated after all, a curve file's writer
      // settling a field), this row is simulated again from the model itself and the
      // work ahead is started again from there.
      const bool predicted = same_inputs(task);
      if (!predicted) {
        snapshot(m_, task);
        result = RowResult{};
        simulate(task, result, records(workers));
      }
      commit(task, result);
      ++committed_;
      stopped_by_ = StopSignals::received();
      if (stopped_by_ != 0) break;
      bool cut = false;
      if (task.row + 1 >= end || !committer.advance(&app_.con, &cut)) break;
      if (cut || !predicted) {
        pool.discard();
        *ahead = m_;
        next_row = task.row + 1;
        producing = true;
      }
    }
    // The workers end while the report goes to the disk; this object's end waits.
    pool.stop();
    return committed_ < end - first;
  }

  /// The digest of the rows written so far, CR LF included (a shard's last line
  /// holds it).
  uint64_t rows_digest() const { return rows_digest_; }

  /// The signal that stopped the run, 0 when none did.
  int stopped_by() const { return stopped_by_; }
  /// The first row (counted from 1) the report does not hold.
  uint64_t next_row() const { return first_ + committed_ + 1; }

  /// After the report is in place: the curve files of the rows [lo, hi] that it does
  /// not list go (an earlier run's, of rows not simulated now or beyond a cut).
  void remove_unlisted(uint64_t lo, uint64_t hi) const {
    remove_unlisted_curves(lo, hi, [this](uint64_t n) {
      return n > first_ && n - first_ - 1 < listed_.size() && listed_[n - first_ - 1];
    });
  }

  /// A line to the report (CR LF) and to the screen. Every write is checked; the
  /// report goes to the system at least every kReportFlush (and when the stream's
  /// buffer fills), not with every row: a system call per row cost a fast grid's
  /// committing thread as much as the rename of its curve file.
  void emit(const std::string& line) {
    const bool written = report_.write(line) && report_.write("\r\n");
    rows_digest_ = digest_bytes("\r\n", digest_bytes(line, rows_digest_));
    echo(line);
    if (!written) fatal_unwritten(report_name());
    if (std::chrono::steady_clock::now() - flushed_ >= kReportFlush) flush_report();
  }

  void flush_report() {
    if (!report_.flush()) fatal_unwritten(report_name());
    flushed_ = std::chrono::steady_clock::now();
  }

  /// A line to the screen alone.
  void echo(const std::string& line) {
    app_.con.put_text(line);
    app_.con.put_text("\r\n");
  }

 private:
  // The report as the user knows it: a shard's partial report by its final name.
  std::string report_name() const {
    return options_.shards > 0 ? partial_name(options_.shard, options_.shards) : kReport;
  }

  /// Writes the row and the curve of one combination.
  void commit(const RowTask& task, RowResult& result) {
    std::string row = std::move(result.values);
    std::string reason = task.fault.empty() ? result.refusal : task.fault;
    if (reason.empty()) {
      if (result.NS_needed >= PROFILE_BOXES) confirm_large_grid(result.NS_needed);
      // What a run and its curve file write back to the settings they were handed.
      m_.par.NI = result.par.NI;
      m_.par.RU = result.par.RU;
      m_.par.AM = result.par.AM;
      m_.par.NC = result.par.NC;
      std::copy(result.isim.begin(), result.isim.end(), m_.curves.isim);
      std::copy(result.epot.begin(), result.epot.end(), m_.curves.epot);
      if (options_.write_curves) {
        if (!result.file_error.empty()) throw FatalError(result.file_error, kExitUnwritten);
        or_unwritten([&] { place_curve(*result.file, result.file_name); });
        sync_->saved();
        listed_[task.row - first_] = true;
        if (files_ == 0) first_file_ = result.file_name;
        last_file_ = result.file_name;
        ++files_;
      }
      row += result.couples;
    } else {
      row += " not simulated: " + reason;
    }
    emit(row);
  }

 public:
  /// The curve files are saved without a sync of their own: the file system is
  /// synced as they go and once more before the report that lists them is complete.
  /// True when that sync was made (the report's bytes written before it are on the
  /// disk with the files).
  bool sync_curves() {
    if (files_ == 0) return false;
    if (!sync_->finish()) fatal_unwritten(first_file_ + " to " + last_file_);
    return true;
  }

 private:
  // Whether the producer handed this row the inputs the committed model now holds:
  // the entries' values bit for bit (the row's text is made from them on the worker).
  bool same_inputs(const RowTask& t) const {
    for (int k = 0; k < count_; ++k) {
      if (std::memcmp(&t.entries[k].current, &m_.analysis[k].current, sizeof(double)) != 0) return false;
    }
    if (t.fault != combination_fault(m_, count_)) return false;
    if (!t.fault.empty()) return true;
    return t.mech == m_.mech && t.par == m_.par && std::equal(t.conc, t.conc + MAX_SPECIES, m_.conc);
  }

  // The engine's question for a grid larger than a profile row, asked here because
  // the worker that met it has no console: at the same point of the transcript as in
  // a run that simulates on this thread.
  void confirm_large_grid(int ns) {
    flush_report();  // the question may wait long for its answer
    ScreenObserver screen(app_.con, nullptr);
    if (!screen.continue_with_large_grid(ns, PROFILE_BOXES)) {
      fatal_error("NS too large [%s]\n", std::to_string(ns).c_str());
    }
  }

  void prepare(Odometer& producer, RowTask& t) {
    producer.apply();
    snapshot(producer.m, t);
    if (!t.fault.empty()) return;
    // What committing the row will do to the settings once it is simulated and saved:
    // the run sets RU to 0 without ohmic drop, a chronoamperogram's file settles AM
    // and NC. Should the row not be simulated after all, the committer sees it.
    ExperimentParameters& p = producer.m.par;
    if (p.IR == IrMode::None) p.RU = 0;
    if (options_.write_curves && p.technique == Technique::CA) {
      p.AM = 4;
      p.NC = 1;
    }
  }

  // The row's inputs as the entries left them in w.
  void snapshot(const Model& w, RowTask& t) const {
    std::copy(w.analysis, w.analysis + count_, t.entries);
    t.fault = combination_fault(w, count_);
    if (!t.fault.empty()) return;
    t.mech = w.mech;
    std::copy(w.conc, w.conc + MAX_SPECIES, t.conc);
    t.par = w.par;
  }

  // The records of worker w, made on its first task by the worker itself: its pages
  // are first touched by the thread that uses them, the workers at once, not by the
  // committer one after the other before any work starts.
  WorkerRecords& records(int w) {
    std::unique_ptr<WorkerRecords>& r = records_[static_cast<size_t>(w)];
    if (!r) r = std::make_unique<WorkerRecords>(curve_template_);
    return *r;
  }

  // On a worker: the simulation of one combination in the worker's own records.
  void simulate(const RowTask& t, RowResult& r, WorkerRecords& rec) {
    r.values = row_values(t.entries, count_);  // the row's text is made here, not in order
    if (!t.fault.empty()) return;
    // A value no entry set can poison the run too (a temperature of the file at or
    // below 0 K, a Ke beyond double precision in box units): the row says which.
    r.refusal = poison_refusal(t.mech, t.conc, t.par);
    if (!r.refusal.empty()) return;
    CurveBuffers& curves = rec.curves;
    Mechanism copy = t.mech;
    r.par = t.par;
    SimRun run;
    run.mech = &copy;
    run.conc = t.conc;
    run.par = &r.par;
    run.curves = &curves;
    run.scale = &scale_;
    // Nothing drawn. Each point's drop starts from the measured current (none: zero),
    // as every grid row has been simulated: the reports depend on it.
    run.drop_from_measurement = true;
    run.state = &rec.state;
    try {
      do_simul(run);
    } catch (const FatalError& e) {
      r.refusal = one_line(e.what());
      return;
    }
    r.NS_needed = rec.state.NS_needed;
    const int points = std::clamp<int>(r.par.NP, 0, MAX_POINTS + 1);
    for (int k = 0; k < points; ++k) {
      if (!std::isfinite(curves.isim[k])) {
        r.refusal = "currents that are no numbers";
        return;
      }
    }
    for (int l = 0; l < t.mech.nredox; ++l) r.couples += couple_values(curves, r.par, t.mech.nredox, l);
    // With an accuracy target the row ends with the run's estimate; without one the
    // row is what it always was.
    const std::string note = accuracy_note(curves.accuracy, r.par.NI);
    if (!note.empty()) r.couples += "  " + note;
    if (options_.write_curves) write_curve(t, curves, r);
    // The curve itself goes back with the row; the buffers are the next row's.
    try {
      r.isim.assign(curves.isim, curves.isim + points);
      r.epot.assign(curves.epot, curves.epot + points);
    } catch (const std::bad_alloc&) {
      fatal_error("Memory request failed [%s].", "Do_Analysis");
    }
  }

  // The row's curve file, written whole beside its name; the committer renames it.
  void write_curve(const RowTask& t, const CurveBuffers& curves, RowResult& r) const {
    r.file_name = curve_file_name(t.row + 1);
    try {
      r.file = std::make_unique<AtomicFile>();
      write_curve_aside(CurveToWrite{r.par, scale_, curves}, r.file_name, *r.file, curve_sync_);
      // A name nothing has yet is given here, on the worker, so that placing the
      // file costs the committer nothing; a file it would replace is left for the
      // committer to put in place in grid order. A file named here and never
      // committed (a cut, a stop, a failure at an earlier row) goes again with its
      // result.
      r.file->name_if_free();
    } catch (const FatalError& e) {
      r.file_error = e.what();
    } catch (const std::bad_alloc&) {
      r.file_error = "Unable to write simulation file [" + r.file_name + "].";
    }
  }

  using Pool = OrderedPool<RowTask, RowResult>;

  App& app_;
  Model& m_;
  int count_;
  GridOptions options_;
  CheckedStream& report_;
  std::vector<std::unique_ptr<WorkerRecords>> records_;
  CurveBuffers curve_template_;  // the experimental curve every run may read
  LinearScale scale_;
  std::unique_ptr<SeriesSync> sync_;  // of the curve files, when they are written
  SaveSync curve_sync_ = SaveSync::Later;
  static constexpr std::chrono::milliseconds kReportFlush{200};
  std::chrono::steady_clock::time_point flushed_ = std::chrono::steady_clock::now();
  uint64_t files_ = 0;  // curve files written, first_file_ to last_file_
  std::string first_file_, last_file_;
  uint64_t first_ = 0;        // the run's first row, 0-based
  uint64_t committed_ = 0;    // rows in the report
  std::vector<bool> listed_;  // per row of the run: its curve file is in place
  int stopped_by_ = 0;
  uint64_t rows_digest_ = kDigestStart;
  std::unique_ptr<Pool> pool_;  // made by run(), stopped at its end, waited for at this object's
};

}  // namespace

uint64_t checked_grid_rows(const Model& m, int count, uint64_t max_runs) {
  for (int k = 0; k < count; ++k) {
    const AnalysisEntry& a = m.analysis[k];
    if (!analysis_item_valid(m, a)) {
      const bool known = a.keyword >= 0 && a.keyword < MAX_ANALYSIS;
      fatal_error("Wrong Analysis entry [%s].", known ? AnalysisKeywords[a.keyword] : "?");
    }
  }
  const SeriesLength size = grid_size(m.analysis, count, max_runs);
  if (size.fault != SeriesFault::None) fatal_error("Wrong Analysis entry [%s].", series_fault_text(size.fault));
  if (size.count > max_runs) {
    char message[200];
    std::snprintf(message, sizeof message,
                  "Analysis grid of %s%llu runs is above the limit of %llu (--max-runs N raises it).",
                  size.exact ? "" : "about ", static_cast<unsigned long long>(size.count),
                  static_cast<unsigned long long>(max_runs));
    fatal_error("%s", message);
  }
  return size.count;
}

void start_report(const Model& m, int count, CheckedStream& report) {
  try {
    report.write(mechanism_text(m));
  } catch (const std::bad_alloc&) {
    fatal_error("Memory request failed [%s].", "Do_Analysis");
  }
  report.write(analysis_section(m, count));
  report.write(header_line(m, count) + "\r\n");
  report.write(rule_line(m, count) + "\r\n");
}

GridEnd do_analysis(App& app, int count, const GridOptions& options) {
  Model& m = app.model;
  if (count > MAX_ANALYSIS) count = MAX_ANALYSIS;
  const uint64_t total = checked_grid_rows(m, count, options.max_runs);
  // Before anything is written: a second run in the folder would mix its rows and
  // curve files with this one's.
  const GridLock lock(options);
  const bool shard = options.shards > 0;
  const RowRange rows = shard ? shard_rows(total, options.shard, options.shards) : RowRange{0, total};

  app.con.clear_screen();
  // From the moment the report exists a stop signal leaves it saying where it stopped.
  const StopSignals signals;
  GridReport report(shard ? partial_name(options.shard, options.shards) : kReport);
  if (shard) {
    report.stream().write(partial_head(options.shard, options.shards, rows, total, options.digest) + "\r\n");
  } else {
    start_report(m, count, report.stream());
  }
  GridRun grid(app, count, options, report.stream());
  grid.echo(header_line(m, count));
  grid.echo(rule_line(m, count));
  if (!report.stream().flush()) fatal_unwritten(report.name());

  bool cut = false, synced = false;
  try {
    cut = grid.run(rows.first, rows.end);
    if (const int sig = grid.stopped_by()) {
      char message[240];
      std::snprintf(message, sizeof message,
                    "Analysis stopped by signal %d before row %llu of %llu: the report so far is in [%s].", sig,
                    static_cast<unsigned long long>(grid.next_row()), static_cast<unsigned long long>(total),
                    report.part_name().c_str());
      throw FatalError(message, 128 + sig);
    }
    // The report whole with the system before the curve files' sync, which then puts
    // it on the disk as well: one sync for all, not the files' and the report's.
    if (shard) {
      report.stream().write(partial_tail(options.shard, options.shards, rows, grid.rows_digest()) + "\r\n");
    }
    if (!report.stream().flush()) fatal_unwritten(report.name());
    synced = grid.sync_curves();
  } catch (const FatalError& e) {
    const int sig = grid.stopped_by();
    report.mark_incomplete(grid.next_row(), total, sig ? "signal " + std::to_string(sig) : e.what());
    throw;
  }
  report.complete(synced ? GridReport::Synced::WithFileSystem : GridReport::Synced::Not);
  // The folder now holds the curve files of this report and no others: a whole grid
  // answers for every curve file name, a shard for those of its own rows.
  grid.remove_unlisted(shard ? rows.first + 1 : 1, shard ? rows.end : UINT64_MAX);
  return cut ? GridEnd::CutByKey : GridEnd::Complete;
}

}  // namespace zan
