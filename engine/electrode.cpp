// Butler-Volmer boundary of the box simulation. For couple j the reduced amount x_j
// per time step (units of Cmax x dx) satisfies x_j = kf_j cOx_j - kb_j cRed_j with the
// surface concentrations cOx_j = C[Ox_j][0] - (x_j - x_(j-1)) / gOx_j and
// cRed_j = C[Red_j][0] + (x_j - x_(j+1)) / gRed_j; the neighbour terms are present
// only when the couples are linked in list order (Red of one is Ox of the next).
// g = Dnorm x (1 + 2^(1/12)) is the conductance between box 0 and the surface.
#include "engine/electrode.h"

#include <cmath>

namespace zan {

namespace {

constexpr double kSurfaceConductance = 2.05946309436;  // 1 + 2^(1/12)

}  // namespace

void electrode_rates(float E, const SimRun& run, ElectrodeRates& rt) {
  const Mechanism& m = *run.mech;
  const double frt = run.state->frt;
  const int nr = m.nredox;
  double upper_prev = 0;
  for (int j = 0; j < nr; ++j) {
    const RedoxCouple& c = m.redox[j];
    const double eta = c.n * frt * (static_cast<double>(E) - c.E);
    const double kf = c.Ke * std::exp(-c.alpha * eta);
    const double kb = c.Ke * std::exp((1 - c.alpha) * eta);
    const double gox = m.D[c.Ox] * kSurfaceConductance;
    const double gred = m.D[c.Red] * kSurfaceConductance;
    const double lower = j >= 1 && c.Ox == m.redox[j - 1].Red ? -kf / gox : 0;
    const double diag = 1 + kf / gox + kb / gred;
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
    }
    upper_prev = upper;
  }
}

double electrode_flux(const ElectrodeRates& rt, SimRun& run) {
  const Mechanism& m = *run.mech;
  SimState& st = *run.state;
  const int nr = m.nredox;
  double x[MAX_REDOX];
  for (int j = 0; j < nr; ++j) {
    const RedoxCouple& c = m.redox[j];
    const double rhs = rt.kf[j] * m.profiles[c.Ox][0] - rt.kb[j] * m.profiles[c.Red][0];
    x[j] = j == 0 ? rhs / rt.bet[0] : (rhs - rt.lower[j] * x[j - 1]) / rt.bet[j];
  }
  for (int j = nr - 1; j >= 1; --j) x[j - 1] = x[j - 1] - rt.w[j] * x[j];

  for (int i = 0; i < m.nspecies; ++i) st.flux[i] = 0;
  double S = 0;
  for (int j = 0; j < nr; ++j) {
    const RedoxCouple& c = m.redox[j];
    S = S + c.n * x[j];
    st.flux[c.Ox] = st.flux[c.Ox] + x[j];
    st.flux[c.Red] = st.flux[c.Red] - x[j];
  }
  return st.iscale * S;
}

double electrode_current(float E, SimRun& run) {
  ElectrodeRates rates;
  electrode_rates(E, run, rates);
  return electrode_flux(rates, run);
}

}  // namespace zan
