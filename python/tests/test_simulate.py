# simulate() against the program itself: for the bundled examples and for mechanisms
# built in code, the curve ZAN saves after RUN and the one the module returns are the
# same file, byte for byte, and the arrays are the file's numbers bit for bit.
import numpy as np
import pytest

import zan
from conftest import program_curve, sim_blocks

EXAMPLES = ["revers", "quasi", "ec", "ee", "swv", "ca"]


@pytest.mark.parametrize("name", EXAMPLES)
def test_simulation_file_is_the_programs(folder, name):
    expected = program_curve(folder, name + ".mec")
    curve = zan.simulate(zan.read_mechanism(str(folder / (name + ".mec"))))
    curve.write(str(folder / "module.sim"))
    assert (folder / "module.sim").read_bytes() == expected

    currents, potentials, _ = sim_blocks(expected)
    assert curve.i.dtype == np.float32
    assert curve.i.astype("<f4").tobytes() == currents
    assert curve.E.astype("<f4").tobytes() == potentials
    assert len(curve) == len(currents) // 4


@pytest.mark.parametrize("name", ["revers", "swv", "ca"])
def test_ascii_curve_file_is_the_programs(folder, name):
    expected = program_curve(folder, name + ".mec", b"P")
    zan.simulate(zan.read_mechanism(str(folder / (name + ".mec")))).write(str(folder / "module.prn"))
    assert (folder / "module.prn").read_bytes() == expected


def reversible(m, E=-0.5, Ke=1e4):
    a = m.add_species(conc=1.0, D=1e-5)
    b = m.add_species(conc=0.0, D=1e-5)
    m.add_couple(a, b, n=1, E=E, Ke=Ke, alpha=0.5)
    return m


def catalytic_square_wave():
    # EC': B -> A at 100 1/s, square wave at 60 Hz behind a double layer of 20 uF and 500 ohm
    # (a time constant of 10 ms, so that the charging current carries over between
    # pulses).
    m = reversible(zan.Mechanism())
    m.add_reaction(2, 0, 1, 0, Kf=100, Kb=0)
    e = m.experiment
    e.technique = "SWV"
    e.FR = 60
    e.PH = 0.025
    e.IR = "DoubleLayer"
    e.RU = 500
    e.DL = 20
    return m


def two_step_chronoamperometry():
    m = reversible(zan.Mechanism())
    e = m.experiment
    e.technique = "CA"
    e.ST = 0.005
    e.E1 = -0.8
    e.T1 = 0.5
    e.E2 = 0.0
    e.T2 = 0.25
    return m


def polarography_at_a_dme():
    m = reversible(zan.Mechanism(), Ke=0.05)
    e = m.experiment
    e.technique = "SDC"
    e.WE = "DME"
    e.MF = 2.5
    e.ST = 0.5
    e.SI = 0.005
    e.V1 = None  # one leg, IP to FP
    e.FP = -1.0
    return m


def three_legs_with_holds():
    # A second-order step B + B -> C with exact chemistry, conditioning, equilibration
    # and vertex delays on an HMDE, three legs, the second of three cycles stored.
    m = reversible(zan.Mechanism())
    m.add_species(conc=0.0, D=7.5e-6)
    m.add_reaction(2, 2, 3, 0, Kf=50, Kb=0.5)
    e = m.experiment
    e.WE = "HMDE"
    e.AP = "Exact"
    e.CP = 0.1
    e.CT = 0.3
    e.ET = 0.2
    e.IP = 0.1
    e.V1 = -0.8
    e.V2 = 0.2
    e.FP = 0.0
    e.VD = 0.1
    e.SR = 0.5
    e.AM = "Ramp"
    e.NC = 3
    e.SC = 2
    e.TE = 37
    return m


def quarter_sampled_cv():
    m = reversible(zan.Mechanism(), Ke=0.02)
    e = m.experiment
    e.SI = 0.001
    e.AM = 1
    e.V1 = -0.9
    e.IR = "ResistanceEntered"
    e.RU = 50
    return m


BUILT = [catalytic_square_wave, two_step_chronoamperometry, polarography_at_a_dme,
         three_legs_with_holds, quarter_sampled_cv]


@pytest.mark.parametrize("build", BUILT, ids=lambda f: f.__name__)
def test_mechanism_built_in_code_simulates_as_the_program(folder, build):
    m = build()
    m.write(str(folder / "built.mec"))
    expected = program_curve(folder, "built.mec")
    zan.simulate(m).write(str(folder / "module.sim"))
    assert (folder / "module.sim").read_bytes() == expected


def test_simulate_leaves_the_mechanism_as_it_was(folder):
    m = zan.read_mechanism(str(folder / "ec.mec"))
    m.write(str(folder / "before.mec"))
    zan.simulate(m)
    m.write(str(folder / "after.mec"))
    assert (folder / "after.mec").read_bytes() == (folder / "before.mec").read_bytes()


def test_curve_reports_the_settings_of_its_run():
    m = reversible(zan.Mechanism())
    m.add_reaction(2, 0, 0, 0, Kf=1e4)  # a fast follow-up step needs more time steps
    c = zan.simulate(m)
    assert c.NI > 12 and c.NI % 4 == 0
    assert c.experiment.NP == len(c) == 1001
    assert m.experiment.NI == 1  # what the user set; the run raises its own copy
