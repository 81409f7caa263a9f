#include "engine/electrode_network.h"

#include <algorithm>
#include <cmath>

namespace zan {

namespace {

constexpr double kSurfaceConductance = 2.05946309436;  // 1 + 2^(1/12)

// A couple's rates are held at or below this, their ratio kept: beside conductances
// below 1 a couple this fast is at equilibrium at the surface already, and sums of
// such rates stay far from overflow.
constexpr double kLargestRate = 1e250;

// +1 when species s is the Ox of the couple, -1 when it is its Red; 0 otherwise, and
// for a couple whose Ox is its Red (it leaves the surface as it is).
int involvement(const BoxCouple& c, int s) { return (c.Ox == s) - (c.Red == s); }

// Reduction and oxidation rates of the couple at the reduced overpotential eta
// (n F/RT (E - E0)), scaled down together when the larger would pass kLargestRate.
void capped_rates(const BoxCouple& c, double eta, double& kf, double& kb) {
  if (!(c.Ke > 0)) {
    kf = kb = 0;  // no exchange, however far from E0
    return;
  }
  const double log_kf = std::log(c.Ke) - c.alpha * eta;
  const double log_kb = std::log(c.Ke) + (1 - c.alpha) * eta;
  const double shift = std::max(0.0, std::max(log_kf, log_kb) - std::log(kLargestRate));
  kf = std::exp(log_kf - shift);
  kb = std::exp(log_kb - shift);
}

// Network numbers of the couples' species, in the order the couples first touch them.
void number_species(const BoxMechanism& m, ElectrodeNetwork& net) {
  int16_t number[MAX_SPECIES];
  std::fill(number, number + MAX_SPECIES, int16_t{-1});
  net.nspecies = 0;
  auto number_of = [&](int16_t s) {
    if (number[s] < 0) {
      number[s] = static_cast<int16_t>(net.nspecies);
      net.species[net.nspecies++] = s;
    }
    return number[s];
  };
  for (int j = 0; j < m.nredox; ++j) {
    net.ox[j] = number_of(m.redox[j].Ox);
    net.red[j] = number_of(m.redox[j].Red);
  }
}

// The order in which the amounts are found. A species that one undetermined couple
// alone still touches gives that couple's amount from its flux; when no species
// does, the undetermined couples hold a cycle, and its first couple in list order is
// taken from its rates. A couple whose Ox is its Red touches no flux: its rates.
void plan_amounts(int nredox, ElectrodeNetwork& net) {
  int touching[MAX_SPECIES] = {};
  bool known[MAX_REDOX] = {};
  for (int j = 0; j < nredox; ++j) {
    if (net.ox[j] == net.red[j]) continue;
    ++touching[net.ox[j]];
    ++touching[net.red[j]];
  }
  for (int k = 0; k < nredox; ++k) {
    int couple = -1;
    int from = -1;
    for (int j = 0; j < nredox && couple < 0; ++j) {
      if (known[j] || net.ox[j] == net.red[j]) continue;
      if (touching[net.ox[j]] == 1) {
        couple = j;
        from = net.ox[j];
      } else if (touching[net.red[j]] == 1) {
        couple = j;
        from = net.red[j];
      }
    }
    for (int j = 0; j < nredox && couple < 0; ++j) {
      if (!known[j]) couple = j;
    }
    known[couple] = true;
    if (net.ox[couple] != net.red[couple]) {
      --touching[net.ox[couple]];
      --touching[net.red[couple]];
    }
    net.order[k] = static_cast<int16_t>(couple);
    net.from[k] = static_cast<int16_t>(from);
  }
}

// Factorises the surface balance (see the header). The off-diagonal entries are kept
// as magnitudes; a pivot is its column's surplus over the entries below it plus those
// entries, and eliminating a row only adds to the surplus and to the magnitudes of the
// rows below, so nothing cancels.
void factor_surface_balance(int nredox, ElectrodeNetwork& net) {
  const int ns = net.nspecies;
  double (&a)[MAX_SPECIES][MAX_SPECIES] = net.lu;
  double surplus[MAX_SPECIES];
  for (int i = 0; i < ns; ++i) {
    surplus[i] = net.g[i];
    for (int c = 0; c < ns; ++c) a[i][c] = 0;
  }
  // Couple j takes kf c_Ox - kb c_Red from its Ox and gives it to its Red.
  for (int j = 0; j < nredox; ++j) {
    if (net.ox[j] == net.red[j]) continue;
    a[net.red[j]][net.ox[j]] += net.kf[j];
    a[net.ox[j]][net.red[j]] += net.kb[j];
  }
  for (int k = 0; k < ns; ++k) {
    double pivot = surplus[k];
    for (int i = k + 1; i < ns; ++i) pivot += a[i][k];
    const double inv = 1 / pivot;
    net.inv_pivot[k] = inv;
    for (int i = k + 1; i < ns; ++i) a[i][k] *= inv;
    for (int c = k + 1; c < ns; ++c) {
      const double w = a[k][c];
      if (w == 0) continue;
      surplus[c] += w * surplus[k] * inv;
      for (int i = k + 1; i < ns; ++i) {
        if (i != c) a[i][c] += a[i][k] * w;
      }
    }
  }
}

}  // namespace

bool couples_form_network(const BoxMechanism& m) {
  const int nr = m.nredox;
  for (int j = 0; j < nr; ++j) {
    const BoxCouple& c = m.redox[j];
    for (int k = 0; k < nr; ++k) {
      if (k == j) continue;
      const BoxCouple& other = m.redox[k];
      // What the chain holds of couple k in the balance of couple j's species.
      const int chain_ox = k == j - 1 && c.Ox == other.Red ? -1 : 0;
      const int chain_red = k == j + 1 && c.Red == other.Ox ? 1 : 0;
      if (involvement(other, c.Ox) != chain_ox || involvement(other, c.Red) != chain_red) return true;
    }
  }
  return false;
}

void network_rates(float E, const SimRun& run, ElectrodeRates& rt) {
  const BoxMechanism& m = run.state->box;
  const double frt = run.state->frt;
  ElectrodeNetwork& net = rt.net;
  rt.network = true;
  number_species(m, net);
  for (int j = 0; j < m.nredox; ++j) {
    const BoxCouple& c = m.redox[j];
    const double eta = c.n * frt * (static_cast<double>(E) - c.E);
    capped_rates(c, eta, net.kf[j], net.kb[j]);
    net.n[j] = c.n;
  }
  for (int s = 0; s < net.nspecies; ++s) net.g[s] = m.D[net.species[s]] * kSurfaceConductance;
  plan_amounts(m.nredox, net);
  factor_surface_balance(m.nredox, net);
}

double network_flux(const ElectrodeRates& rt, SimRun& run) {
  const ElectrodeNetwork& net = rt.net;
  SimState& st = *run.state;
  const int ns = net.nspecies;
  double box0[MAX_SPECIES];
  double c[MAX_SPECIES];  // surface concentrations
  for (int s = 0; s < ns; ++s) box0[s] = st.profiles[net.species[s]][0];
  for (int k = 0; k < ns; ++k) {
    double y = net.g[k] * box0[k];
    for (int i = 0; i < k; ++i) y += net.lu[k][i] * c[i];
    c[k] = y;
  }
  for (int k = ns - 1; k >= 0; --k) {
    double v = c[k];
    for (int i = k + 1; i < ns; ++i) v += net.lu[k][i] * c[i];
    c[k] = v * net.inv_pivot[k];
  }

  // taken[s]: what the couples found so far take out of box 0 of species s.
  double taken[MAX_SPECIES] = {};
  double S = 0;
  for (int k = 0; k < st.box.nredox; ++k) {
    const int j = net.order[k];
    const int from = net.from[k];
    const int ox = net.ox[j];
    const int red = net.red[j];
    double x;
    if (from >= 0) {
      const double rest = net.g[from] * (box0[from] - c[from]) - taken[from];
      x = from == ox ? rest : -rest;
    } else {
      x = net.kf[j] * c[ox] - net.kb[j] * c[red];
    }
    taken[ox] += x;
    taken[red] -= x;
    S += net.n[j] * x;
  }
  for (int s = 0; s < ns; ++s) st.flux[net.species[s]] = taken[s];
  return st.iscale * S;
}

}  // namespace zan
