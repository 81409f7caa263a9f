// The curve files of a grid's rows: row n (counted from 1) is saved as "l%07d.sim"
// ("l0000001.sim", ...; more digits past 9999999 rows).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zan {

/// The file name of row n.
std::string curve_file_name(uint64_t n);

/// The row number of a curve file's name; 0 for any other name.
uint64_t curve_file_row(const std::string& name);

/// Removes from the working folder the curve files of rows lo to hi (inclusive) that
/// listed(n) does not claim: the files a report does not list, left by an earlier
/// run of another grid or by rows that are not simulated this time.
void remove_unlisted_curves(uint64_t lo, uint64_t hi, const std::function<bool(uint64_t)>& listed);

}  // namespace zan
