# The module's simulations against what physics says of them: Randles-Sevcik for a
# reversible CV (with the staircase's known shortfall), the square-root law of the scan
# rate, Cottrell's decay after a potential step, and the square-wave peak at E0.
import math

import numpy as np
import pytest

import zan
from conftest import EXAMPLES

F = 96485.332  # C/mol
R = 8.314462618  # J/(mol K)


def randles_sevcik(area, conc_mM, D, v, T):
    """Peak current (A) of a reversible one-electron couple under a linear sweep."""
    return 0.4463 * F * area * conc_mM * 1e-6 * math.sqrt(F * v * D / (R * T))


def reversible():
    return zan.read_mechanism(str(EXAMPLES / "revers.mec"))  # E -0.5 V, 1 mM, D 1e-5, 0.01 cm2


def cathodic_peak(c):
    k = int(np.argmax(c.i))
    return c.i[k], c.E[k]


def test_default_staircase_lies_below_the_linear_sweep():
    # Sampling each 2 mV step at its end lowers the peak by about 9 % and widens the
    # peak separation to about 69 mV (57 mV for an analog sweep).
    c = zan.simulate(reversible())
    ip, Epc = cathodic_peak(c)
    ratio = ip / randles_sevcik(0.01, 1.0, 1e-5, 0.2, 298.15)
    assert 0.89 < ratio < 0.93
    k = int(np.argmin(c.i))
    assert 0.064 < c.E[k] - Epc < 0.072
    assert -0.5 - 0.04 < Epc < -0.5 - 0.025  # the cathodic peak lies beyond E0


def test_quarter_sampled_fine_staircase_approaches_the_linear_sweep():
    m = reversible()
    m.experiment.SI = 0.001
    m.experiment.AM = 1
    ip, _ = cathodic_peak(zan.simulate(m))
    assert ip / randles_sevcik(0.01, 1.0, 1e-5, 0.2, 298.15) == pytest.approx(1.0, abs=0.025)


def test_linear_sweep_meets_randles_sevcik_and_states_its_accuracy():
    # AM "Linear" moves the potential at every time step: the peak of the sampled
    # points lies within 0.2 % of Randles-Sevcik (the largest sample, 1 mV apart). With
    # AC 0.1 the curve states its estimated discretisation error as a fraction.
    m = reversible()
    m.experiment.SI = 0.001
    m.experiment.AM = "Linear"
    assert m.experiment.AM == "Linear"
    c = zan.simulate(m)
    assert c.accuracy is None
    ip, _ = cathodic_peak(c)
    assert ip / randles_sevcik(0.01, 1.0, 1e-5, 0.2, 298.15) == pytest.approx(1.0, abs=0.002)
    m.experiment.AC = 0.1
    c = zan.simulate(m)
    assert 0 < c.accuracy < 0.001
    assert c.experiment.AC == pytest.approx(0.1)


def test_peak_current_grows_with_the_root_of_the_scan_rate():
    peaks = []
    for v in [0.02, 0.2, 2.0, 20.0]:
        m = reversible()
        m.experiment.SR = v
        peaks.append(cathodic_peak(zan.simulate(m))[0] / math.sqrt(v))
    assert np.ptp(peaks) < 1e-5 * peaks[0]


def test_current_after_a_potential_step_follows_cottrell():
    c = zan.simulate(zan.read_mechanism(str(EXAMPLES / "ca.mec")))  # 0 -> -1 V for 1 s
    assert np.all(c.i[:10] == 0) and c.t[9] == 0
    t, i = c.t[10:], c.i[10:].astype(float)
    cottrell = F * 0.01 * 1e-6 * np.sqrt(1e-5 / (np.pi * t))
    assert np.all(np.abs(i / cottrell - 1) < 0.015)
    assert np.all(np.abs(i[t >= 0.1] / cottrell[t >= 0.1] - 1) < 0.003)


def test_square_wave_net_peak_lies_at_the_formal_potential():
    c = zan.simulate(zan.read_mechanism(str(EXAMPLES / "swv.mec")))
    assert c.E_step[int(np.argmax(c.net))] == pytest.approx(-0.5, abs=0.0021)
    assert c.net.max() > 0 and np.all(c.forward.astype(float) >= c.reverse - 1e-12)
