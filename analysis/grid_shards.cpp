#include "analysis/grid_shards.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/grid_lock.h"
#include "analysis/grid_report.h"
#include "app/app.h"
#include "base/digest.h"
#include "base/fatal_error.h"
#include "files/checked_stream.h"
#include "files/file_access.h"
#include "files/text_lines.h"

namespace zan {

namespace {

const char kReport[] = "logout";

// The name of a partial report: "logout.K-of-N"; false for any other name.
bool parse_partial_name(const std::string& name, int& k, int& n) {
  unsigned long long kk = 0, nn = 0;
  int used = 0;
  // %n is not counted in the result and gives the length matched: "logout.0-of-4.part" matches 13
  // of its 18 characters, so the length test below turns it down.
  if (std::sscanf(name.c_str(), "logout.%llu-of-%llu%n", &kk, &nn, &used) != 2) return false;
  // Shards count from 0, hence k below n. The upper bound keeps both numbers within int for the
  // casts that follow.
  if (static_cast<size_t>(used) != name.size() || nn == 0 || nn > 1000000 || kk >= nn) return false;
  if (partial_name(static_cast<int>(kk), static_cast<int>(nn)) != name) return false;  // "logout.01-of-4"
  k = static_cast<int>(kk);
  n = static_cast<int>(nn);
  return true;
}

[[noreturn]] void refuse(const char* what, const std::string& name) { fatal_error(what, name.c_str()); }

// The rows of partial report k of n, checked against the grid; refused with its name.
std::string partial_rows(int k, int n, uint64_t total, uint64_t digest) {
  const std::string name = partial_name(k, n);
  std::FILE* f = open_for_reading(name);
  if (!f) {
    if (file_exists(name + ".part")) refuse("Incomplete shard [%s]: its run did not finish.", name);
    refuse("Missing shard [%s].", name);
  }
  const std::string bytes = rest_of(f);
  std::fclose(f);
  const RowRange rows = shard_rows(total, k, n);
  const std::string head = partial_head(k, n, rows, total, digest) + "\r\n";
  if (bytes.compare(0, head.size(), head) != 0) {
    // A partial report of this shard number, but of another grid or sharding.
    refuse("Foreign shard [%s]: it belongs to another grid.", name);
  }
  // The tail is the last line; its digest is checked against the rows before it.
  const size_t last = bytes.size() >= 2 ? bytes.rfind("\r\n", bytes.size() - 3) : std::string::npos;
  if (last == std::string::npos || last + 2 < head.size() || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) {
    refuse("Incomplete shard [%s].", name);
  }
  std::string body = bytes.substr(head.size(), last + 2 - head.size());
  const std::string tail = partial_tail(k, n, rows, digest_bytes(body)) + "\r\n";
  if (bytes.compare(last + 2, std::string::npos, tail) != 0) {
    const std::string unsealed = partial_tail(k, n, rows, 0);
    const std::string stem = unsealed.substr(0, unsealed.find(", digest "));
    // The end line of this shard whose digest does not cover these rows: a row was
    // changed, or rows added or taken, after the shard wrote them.
    if (bytes.compare(last + 2, stem.size(), stem) == 0) {
      refuse("Altered shard [%s]: its rows are not those its last line vouches for.", name);
    }
    refuse("Incomplete shard [%s].", name);
  }
  uint64_t lines = 0;
  for (size_t at = body.find("\r\n"); at != std::string::npos; at = body.find("\r\n", at + 2)) ++lines;
  if (lines != rows.end - rows.first || (!body.empty() && body.compare(body.size() - 2, 2, "\r\n") != 0)) {
    refuse("Incomplete shard [%s].", name);
  }
  return body;
}

}  // namespace

RowRange shard_rows(uint64_t total, int k, int n) {
  const auto at = [&](int part) {
    // The product is taken in 128 bits because total times part can exceed 64. Ten rows in 4
    // shards give the bounds 0, 2, 5, 7, 10; neighbours share a bound, so no row is lost or
    // doubled.
    return static_cast<uint64_t>(static_cast<unsigned __int128>(total) * static_cast<unsigned>(part) /
                                 static_cast<unsigned>(n));
  };
  return {at(k), at(k + 1)};
}

std::string partial_name(int k, int n) {
  return std::string(kReport) + "." + std::to_string(k) + "-of-" + std::to_string(n);
}

// The row number is written from 1: shard 1 of 4 over ten rows reads "3 rows from row 3 of 10".
std::string partial_head(int k, int n, RowRange rows, uint64_t total, uint64_t digest) {
  char buf[200];
  std::snprintf(buf, sizeof buf,
                "/* ZAN partial report %d of %d: %" PRIu64 " rows from row %" PRIu64 " of %" PRIu64
                ", mechanism %016" PRIx64 " */",
                k, n, rows.end - rows.first, rows.first + 1, total, digest);
  return buf;
}

std::string partial_tail(int k, int n, RowRange rows, uint64_t rows_digest) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "/* end of partial report %d of %d: %" PRIu64 " rows, digest %016" PRIx64 " */",
                k, n, rows.end - rows.first, rows_digest);
  return buf;
}

// On false, digest keeps its previous value.
bool file_digest(const std::string& path, uint64_t& digest) {
  std::FILE* f = open_for_reading(path);
  if (!f) return false;
  FileCloser closer{f};
  const std::string bytes = rest_of(f);
  if (std::ferror(f)) return false;
  digest = digest_bytes(bytes);
  return true;
}

int merge_shards(App& app, int count, uint64_t digest, uint64_t max_runs) {
  Model& m = app.model;
  const uint64_t total = checked_grid_rows(m, count, max_runs);
  // The merge writes "logout" as a whole grid does, and no shard may be at work.
  const GridLock lock(GridOptions{});

  // Every partial report in the folder must belong to one sharding of this grid.
  std::map<int, std::vector<int>> by_count;  // n -> the k present
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(".", ec)) {
    int k = 0, n = 0;
    if (parse_partial_name(e.path().filename().string(), k, n)) by_count[n].push_back(k);
  }
  if (by_count.empty()) refuse("Missing shard [%s].", "logout.0-of-N");
  if (by_count.size() > 1) {
    // Two shardings side by side: the smaller one is named as not belonging.
    refuse("Foreign shard [%s]: the folder holds partial reports of two shardings.",
           partial_name(by_count.begin()->second.front(), by_count.begin()->first));
  }
  const int n = by_count.begin()->first;

  // All of them are read and checked before anything is written.
  std::string rows;
  for (int k = 0; k < n; ++k) rows += partial_rows(k, n, total, digest);

  GridReport report(kReport);
  start_report(m, count, report.stream());
  report.stream().write(rows);
  report.complete();
  app.con.print("Merged %d shards: %" PRIu64 " rows in [%s].\r\n", n, total, kReport);
  return n;
}

}  // namespace zan
