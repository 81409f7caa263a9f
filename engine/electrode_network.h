// The electrode boundary of couples that share species other than along a chain in
// list order: one species reduced, or produced, by two couples (A + e = B beside
// A + e = C), a chain listed out of order, couples that close a cycle. The surface
// concentrations then come from the whole linear system of the step.
//
// Unknowns are the surface concentrations c_s of the species the couples touch. Each
// species exchanges g_s (C_s - c_s) with box 0 (C_s its box-0 concentration, g_s
// = Dnorm_s (1 + 2^(1/12)) the conductance of the half box), and that is what its
// couples consume at the surface:
//   g_s (C_s - c_s) = sum over couples j of a(s, j) (kf_j c_Ox_j - kb_j c_Red_j),
// a(s, j) = +1 when s is the Ox of j, -1 when it is the Red. The matrix of this system
// has a positive diagonal, off-diagonal entries <= 0 and column sums g_s > 0: it is
// never singular, and elimination in the order of the species needs no pivoting and
// subtracts nothing (every pivot is the column's surplus plus the magnitudes below
// it), so rates from 0 to 1e250 give the surface concentrations to full precision.
//
// What each species takes out of box 0 is then g_s (C_s - c_s). The current follows
// from these fluxes and not from the couples' amounts: give every species the electrons
// taken up in reaching it (its Red n more than its Ox), and the current is the sum over
// the species of that count times the flux with the opposite sign. A flux that merely
// runs round a cycle of couples, however fast, adds nothing to it. (A cycle whose
// electrons do not add up to 0 has no such count; the pre-run checks refuse it.)
#pragma once

#include "engine/electrode_rates.h"
#include "engine/simulation.h"

namespace zan {

/// True when the couples share a species otherwise than the chain in list order links
/// them (Red of couple j the Ox of couple j + 1, nothing else shared): the tridiagonal
/// system of the chain then leaves out part of the surface balance.
bool couples_form_network(const BoxMechanism& m);

/// The numbering of the couples' species for the surface balance, their conductances
/// and the electrons taken up in reaching each: fixed once at set-up (box_couples).
/// REQUIRES: the couples and m.D set.
NetworkLayout network_layout(const BoxMechanism& m);

/// The network's rates and elimination at the electrode potential E (mV), on the
/// layout of the run's mechanism; sets rt.network.
void network_rates(float E, const SimRun& run, ElectrodeRates& rt);

/// One time step of the network: the surface concentrations from the box-0 ones.
/// Rewrites flux of the couples' species and returns the Faradaic current in amperes,
/// reductions positive.
double network_flux(const ElectrodeRates& rt, SimRun& run);

}  // namespace zan
