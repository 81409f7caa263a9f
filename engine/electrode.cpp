// Butler-Volmer boundary of the box simulation. For couple j the reduced amount x_j
// per time step (units of Cmax x dx) satisfies x_j = kf_j cOx_j - kb_j cRed_j with the
// surface concentrations cOx_j = C[Ox_j][0] - (x_j - x_(j-1)) / gOx_j and
// cRed_j = C[Red_j][0] + (x_j - x_(j+1)) / gRed_j; the neighbour terms are present
// only when the couples are linked in list order (Red of one is Ox of the next).
// Couples that share species in any other way are solved as a network instead, and so
// is a chain at a potential where its elimination would cancel (see electrode_rates).
// g = Dnorm x (1 + 2^(1/12)) is the conductance between box 0 and the surface.
#include "engine/electrode.h"

#include <algorithm>
#include <cmath>

#include "engine/electrode_network.h"

namespace zan {

namespace {

constexpr double kLargestRate = kLargestElectrodeRate;

}  // namespace

void electrode_rates(float E, const SimRun& run, ElectrodeRates& rt) {
  const BoxMechanism& m = run.state->box;
  if (m.network) return network_rates(E, run, rt);
  rt.network = false;
  const double frt = run.state->frt;
  const int nr = m.nredox;
  double upper_prev = 0;
  bool touched[MAX_SPECIES] = {};
  for (int j = 0; j < nr; ++j) {
    const BoxCouple& c = m.redox[j];
    const double eta = c.n * frt * (static_cast<double>(E) - c.E);
    double kf = c.Ke * std::exp(-c.alpha * eta);
    double kb = c.Ke * std::exp((1 - c.alpha) * eta);
    // Far from E (a large n, a low temperature) a rate overflows double precision.
    // The couple's row of the system is then divided by the larger rate: the same
    // equations, with kf and kb below 1 and the leading 1 of the diagonal negligible,
    // which is the Nernstian limit the rates approach.
    double row_scale = 1;
    if (c.Ke > 0 && !(std::max(kf, kb) <= kLargestRate)) {
      // The ratio kb / kf is e^eta whatever alpha is, and the larger rate scales to 1.
      // It is taken from eta, not from the logarithms of the rates: with alpha x eta of
      // 1e18 and more their rounding is larger than log Ke and eta themselves (and
      // their difference could come out as e^1024), and beyond double precision
      // both are infinite.
      const double log_max = std::max(std::log(c.Ke) - c.alpha * eta, std::log(c.Ke) + (1 - c.alpha) * eta);
      kf = eta > 0 ? std::exp(-eta) : 1;
      kb = eta > 0 ? 1 : std::exp(eta);
      row_scale = std::isinf(log_max) ? 0 : std::exp(-log_max);
    } else if (c.Ke == 0) {
      kf = kb = 0;  // no exchange, however far from E
    }
    const double gox = m.D[c.Ox] * kSurfaceConductance;
    const double gred = m.D[c.Red] * kSurfaceConductance;
    const double lower = j >= 1 && c.Ox == m.redox[j - 1].Red ? -kf / gox : 0;
    const double diag = row_scale + kf / gox + kb / gred;
    const double upper = j + 1 < nr && c.Red == m.redox[j + 1].Ox ? -kb / gred : 0;
    rt.kf[j] = kf;
    rt.kb[j] = kb;
    rt.lower[j] = lower;
    // Forward elimination of the Thomas algorithm: it depends on the rates only.
    if (j == 0) {
      rt.w[0] = 0;
      rt.bet[0] = diag;
    } else {
      rt.w[j] = upper_prev / rt.bet[j - 1];
      rt.bet[j] = diag - lower * rt.w[j];
      // The previous couple oxidises the species this one reduces, both fast (formal
      // potentials inverted, the electrode between them): the elimination then takes
      // nearly all of the diagonal away, and with it the terms it had rounded off, so
      // the amounts come out wrong and, where nothing is left, are no numbers. The
      // network's balance of surface concentrations subtracts nothing.
      if (!(rt.bet[j] >= 0.5 * diag)) return network_rates(E, run, rt);
    }
    rt.inv_bet[j] = 1 / rt.bet[j];
    rt.n[j] = c.n;
    rt.ox_first[j] = !touched[c.Ox];
    touched[c.Ox] = true;
    rt.red_first[j] = !touched[c.Red];
    touched[c.Red] = true;
    upper_prev = upper;
  }
}

bool couples_isolated(const BoxMechanism& m) {
  int uses[MAX_SPECIES] = {};
  for (int j = 0; j < m.nredox; ++j) {
    ++uses[m.redox[j].Ox];
    ++uses[m.redox[j].Red];
  }
  for (int j = 0; j < m.nredox; ++j) {
    if (uses[m.redox[j].Ox] != 1 || uses[m.redox[j].Red] != 1) return false;
  }
  return true;
}

void rate_steps(double de, const SimRun& run, RateSteps& steps) {
  const BoxMechanism& m = run.state->box;
  for (int j = 0; j < m.nredox; ++j) {
    const BoxCouple& c = m.redox[j];
    const double deta = c.n * run.state->frt * de;
    steps.kf[j] = std::exp(-c.alpha * deta);
    steps.kb[j] = std::exp((1 - c.alpha) * deta);
    steps.inv_gox[j] = 1 / (m.D[c.Ox] * kSurfaceConductance);
    steps.inv_gred[j] = 1 / (m.D[c.Red] * kSurfaceConductance);
  }
}

double electrode_current(float E, SimRun& run) {
  ElectrodeRates rates;
  electrode_rates(E, run, rates);
  return electrode_flux(rates, run);
}

}  // namespace zan
