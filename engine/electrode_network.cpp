#include "engine/electrode_network.h"

#include <algorithm>
#include <cmath>

namespace zan {

namespace {

// A couple's rates are held at or below this, their ratio kept: beside conductances
// below 1 a couple this fast is at equilibrium at the surface already, and sums of
// such rates stay far from overflow.
constexpr double kLargestRate = kLargestElectrodeRate;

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
  if (!(std::max(log_kf, log_kb) <= std::log(kLargestRate))) {
    // The larger rate is held at kLargestRate and the ratio kb / kf is e^eta whatever
    // alpha is, taken from eta: with alpha x eta of 1e18 and more the rounding of the
    // logarithms is larger than log Ke and eta themselves, and beyond double
    // precision both rates are infinite.
    kf = kLargestRate * (eta > 0 ? std::exp(-eta) : 1);
    kb = kLargestRate * (eta > 0 ? 1 : std::exp(eta));
    return;
  }
  kf = std::exp(log_kf);
  kb = std::exp(log_kb);
}

// Network numbers of the couples' species, in the order the couples first touch them:
// each couple's Ox and Red in layout.ox and layout.red.
void number_species(const BoxMechanism& m, NetworkLayout& layout) {
  int16_t number[MAX_SPECIES];
  std::fill(number, number + MAX_SPECIES, int16_t{-1});
  layout.nspecies = 0;
  auto number_of = [&](int16_t s) {
    if (number[s] < 0) {
      number[s] = static_cast<int16_t>(layout.nspecies);
      layout.species[layout.nspecies++] = s;
    }
    return number[s];
  };
  for (int j = 0; j < m.nredox; ++j) {
    layout.ox[j] = number_of(m.redox[j].Ox);
    layout.red[j] = number_of(m.redox[j].Red);
  }
}

// The electrons taken up in reaching each species from the first one the couples
// touch in its group of linked species: a couple's Red n more than its Ox.
void count_charges(const BoxMechanism& m, NetworkLayout& layout) {
  const int16_t* ox = layout.ox;
  const int16_t* red = layout.red;
  bool counted[MAX_SPECIES] = {};
  for (;;) {
    bool more = false;
    for (int j = 0; j < m.nredox; ++j) {
      if (counted[ox[j]] == counted[red[j]]) continue;
      if (counted[ox[j]]) {
        layout.charge[red[j]] = layout.charge[ox[j]] + m.redox[j].n;
        counted[red[j]] = true;
      } else {
        layout.charge[ox[j]] = layout.charge[red[j]] - m.redox[j].n;
        counted[ox[j]] = true;
      }
      more = true;
    }
    if (more) continue;
    int first = -1;  // a group not reached yet: its first species counts from 0
    for (int j = 0; j < m.nredox && first < 0; ++j) {
      if (!counted[ox[j]]) first = ox[j];
    }
    if (first < 0) return;
    layout.charge[first] = 0;
    counted[first] = true;
  }
}

// Factorises the surface balance (see the header). The off-diagonal entries are kept
// as magnitudes; a pivot is its column's surplus over the entries below it plus those
// entries, and eliminating a row only adds to the surplus and to the magnitudes of the
// rows below, so nothing cancels.
void factor_surface_balance(int nredox, const NetworkLayout& layout, const double* kf, const double* kb,
                            ElectrodeNetwork& net) {
  const int ns = layout.nspecies;
  const int16_t* ox = layout.ox;
  const int16_t* red = layout.red;
  double(&a)[MAX_SPECIES][MAX_SPECIES] = net.lu;
  double surplus[MAX_SPECIES];
  for (int i = 0; i < ns; ++i) {
    surplus[i] = layout.g[i];
    for (int c = 0; c < ns; ++c) a[i][c] = 0;
  }
  // Couple j takes kf c_Ox - kb c_Red from its Ox and gives it to its Red.
  for (int j = 0; j < nredox; ++j) {
    if (ox[j] == red[j]) continue;
    a[red[j]][ox[j]] += kf[j];
    a[ox[j]][red[j]] += kb[j];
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

NetworkLayout network_layout(const BoxMechanism& m) {
  NetworkLayout layout;
  number_species(m, layout);
  for (int s = 0; s < layout.nspecies; ++s) layout.g[s] = m.D[layout.species[s]] * kSurfaceConductance;
  count_charges(m, layout);
  return layout;
}

void network_rates(float E, const SimRun& run, ElectrodeRates& rt) {
  const BoxMechanism& m = run.state->box;
  const double frt = run.state->frt;
  rt.network = true;
  double kf[MAX_REDOX], kb[MAX_REDOX];
  for (int j = 0; j < m.nredox; ++j) {
    const BoxCouple& c = m.redox[j];
    const double eta = c.n * frt * (static_cast<double>(E) - c.E);
    capped_rates(c, eta, kf[j], kb[j]);
  }
  factor_surface_balance(m.nredox, m.layout, kf, kb, rt.net);
}

double network_flux(const ElectrodeRates& rt, SimRun& run) {
  const ElectrodeNetwork& net = rt.net;
  SimState& st = *run.state;
  const NetworkLayout& layout = st.box.layout;
  const int ns = layout.nspecies;
  double box0[MAX_SPECIES];
  double c[MAX_SPECIES];  // surface concentrations
  for (int s = 0; s < ns; ++s) box0[s] = st.profiles[layout.species[s]][0];
  for (int k = 0; k < ns; ++k) {
    double y = layout.g[k] * box0[k];
    for (int i = 0; i < k; ++i) y += net.lu[k][i] * c[i];
    c[k] = y;
  }
  for (int k = ns - 1; k >= 0; --k) {
    double v = c[k];
    for (int i = k + 1; i < ns; ++i) v += net.lu[k][i] * c[i];
    c[k] = v * net.inv_pivot[k];
  }
  double electrons = 0;
  for (int s = 0; s < ns; ++s) {
    const double taken = layout.g[s] * (box0[s] - c[s]);
    st.flux[layout.species[s]] = taken;
    electrons -= layout.charge[s] * taken;
  }
  return st.iscale * electrons;
}

}  // namespace zan
