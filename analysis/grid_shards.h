// Shards of an analysis grid: shard K of N runs the rows from floor(T K / N) up to
// floor(T (K + 1) / N) of a grid of T rows (contiguous blocks in grid order, so each
// shard's l%07d.sim files are one range) and writes its rows to a partial report
// "logout.K-of-N". The merge checks that every shard of the same mechanism file is
// there and complete, then writes "logout" exactly as one machine would.
//
// A partial report, every line ending CR LF:
//   /* ZAN partial report K of N: R rows from row A of T, mechanism DIGEST */
//   the R rows of the report's table, as "logout" holds them
//   /* end of partial report K of N: R rows, digest ROWS */
// DIGEST is the 16-digit hex FNV-1a digest of the mechanism file's bytes, ROWS that
// of the R rows' bytes (their CR LF included), so that a row changed after the shard
// wrote it is found; A counts from 1 (for R = 0 it is the row the shard would have
// started with). The file is written as "logout.K-of-N.part" and renamed when
// complete.
#pragma once

#include <cstdint>
#include <string>

namespace zan {

struct App;

/// Rows [first, end) of shard k of n over a grid of total rows. REQUIRES: 0 <= k < n.
struct RowRange {
  uint64_t first = 0;
  uint64_t end = 0;
};
RowRange shard_rows(uint64_t total, int k, int n);

/// "logout.K-of-N".
std::string partial_name(int k, int n);

/// The first and the last line of a partial report, without CR LF.
std::string partial_head(int k, int n, RowRange rows, uint64_t total, uint64_t digest);
std::string partial_tail(int k, int n, RowRange rows, uint64_t rows_digest);

/// The digest of a file's bytes; false when it cannot be read.
bool file_digest(const std::string& path, uint64_t& digest);

/// Writes "logout" from the partial reports in the working directory for the grid of
/// the first count Analysis entries of the model, read from the mechanism file of that
/// digest. A missing, incomplete or foreign partial is named through fatal_error and
/// nothing is written. Returns the number of shards merged.
int merge_shards(App& app, int count, uint64_t digest, uint64_t max_runs);

}  // namespace zan
