#include "fit/fit_statistics.h"

#include <cmath>
#include <limits>

namespace zan {

double t_quantile_95(int dof) {
  // The few smallest exactly; beyond, the Cornish-Fisher expansion about the normal
  // quantile (Abramowitz and Stegun 26.7.5), within 1e-4 from five degrees on.
  static const double exact[] = {0, 12.7062, 4.3027, 3.1824, 2.7764, 2.5706};
  if (dof < 1) return std::numeric_limits<double>::infinity();
  if (dof <= 5) return exact[dof];
  const double z = 1.959963984540054, v = dof;
  const double z3 = z * z * z, z5 = z3 * z * z, z7 = z5 * z * z, z9 = z7 * z * z;
  return z + (z3 + z) / (4 * v) + (5 * z5 + 16 * z3 + 3 * z) / (96 * v * v) +
         (3 * z7 + 19 * z5 + 17 * z3 - 15 * z) / (384 * v * v * v) +
         (79 * z9 + 776 * z7 + 1482 * z5 - 1920 * z3 - 945 * z) / (92160 * v * v * v * v);
}

namespace {

// Cholesky factor (lower, in l) of the active rows and columns of the unit-diagonal
// matrix s; returns the first active column whose pivot falls below the threshold,
// or -1.
int cholesky(const std::vector<double>& s, int n, const std::vector<bool>& flat, std::vector<double>& l) {
  l.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0);
  auto at = [n](int i, int j) { return static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(j); };
  for (int j = 0; j < n; ++j) {
    if (flat[static_cast<size_t>(j)]) continue;
    double d = s[at(j, j)];
    for (int k = 0; k < j; ++k) d -= l[at(j, k)] * l[at(j, k)];
    if (!(d > 1e-10)) return j;
    l[at(j, j)] = std::sqrt(d);
    for (int i = j + 1; i < n; ++i) {
      if (flat[static_cast<size_t>(i)]) continue;
      double v = s[at(i, j)];
      for (int k = 0; k < j; ++k) v -= l[at(i, k)] * l[at(j, k)];
      l[at(i, j)] = v / l[at(j, j)];
    }
  }
  return -1;
}

}  // namespace

std::vector<bool> invert_normal_matrix(std::vector<double>& a, int n) {
  const size_t un = static_cast<size_t>(n);
  auto at = [un](int i, int j) { return static_cast<size_t>(i) * un + static_cast<size_t>(j); };
  std::vector<bool> flat(un, false);
  std::vector<double> d(un, 0.0), s(a);
  for (int i = 0; i < n; ++i) {
    const double aii = a[at(i, i)];
    if (!(aii > 0) || !std::isfinite(aii)) {
      flat[static_cast<size_t>(i)] = true;
    } else {
      d[static_cast<size_t>(i)] = 1 / std::sqrt(aii);
    }
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) s[at(i, j)] = a[at(i, j)] * d[static_cast<size_t>(i)] * d[static_cast<size_t>(j)];
  // A column found flat is left out and the factor taken again without it.
  std::vector<double> l;
  for (int bad; (bad = cholesky(s, n, flat, l)) >= 0;) flat[static_cast<size_t>(bad)] = true;
  // The inverse of L L^T, column by column: solve L y = e_c, then L^T x = y.
  std::vector<double> inv(un * un, std::numeric_limits<double>::quiet_NaN());
  std::vector<double> y(un);
  for (int c = 0; c < n; ++c) {
    if (flat[static_cast<size_t>(c)]) continue;
    for (int i = 0; i < n; ++i) {
      if (flat[static_cast<size_t>(i)]) continue;
      double v = i == c ? 1.0 : 0.0;
      for (int k = 0; k < i; ++k)
        if (!flat[static_cast<size_t>(k)]) v -= l[at(i, k)] * y[static_cast<size_t>(k)];
      y[static_cast<size_t>(i)] = v / l[at(i, i)];
    }
    for (int i = n - 1; i >= 0; --i) {
      if (flat[static_cast<size_t>(i)]) continue;
      double v = y[static_cast<size_t>(i)];
      for (int k = i + 1; k < n; ++k)
        if (!flat[static_cast<size_t>(k)]) v -= l[at(k, i)] * inv[at(k, c)];
      inv[at(i, c)] = v / l[at(i, i)];
    }
  }
  // Back from the unit diagonal to the matrix's own scale.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      a[at(i, j)] = inv[at(i, j)] * d[static_cast<size_t>(i)] * d[static_cast<size_t>(j)];
  return flat;
}

double runs_score(const std::vector<double>& residuals) {
  double plus = 0, minus = 0, runs = 0;
  int last = 0;
  for (double r : residuals) {
    const int sign = r > 0 ? 1 : r < 0 ? -1 : 0;
    if (sign == 0) continue;  // an exact zero belongs to neither run
    if (sign > 0)
      plus += 1;
    else
      minus += 1;
    if (sign != last) runs += 1;
    last = sign;
  }
  const double n = plus + minus;
  if (plus < 2 || minus < 2) return 0;
  const double mean = 2 * plus * minus / n + 1;
  const double var = 2 * plus * minus * (2 * plus * minus - n) / (n * n * (n - 1));
  return var > 0 ? (runs - mean) / std::sqrt(var) : 0;
}

}  // namespace zan
