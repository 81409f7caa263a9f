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


def with_experiment(m, **settings):
    # One attribute after the other, in the order given: each is a line of the
    # parameter screen, and a later one may depend on what an earlier one set.
    for name, value in settings.items():
        setattr(m.experiment, name, value)
    return m


def catalytic_square_wave():
    # EC': B -> A at 100 1/s, square wave at 60 Hz behind a double layer of 20 uF and 500 ohm
    # (a time constant of 10 ms, so that the charging current carries over between
    # pulses).
    m = reversible(zan.Mechanism())
    m.add_reaction(2, 0, 1, 0, Kf=100, Kb=0)
    return with_experiment(m, technique="SWV", FR=60, PH=0.025, IR="DoubleLayer", RU=500, DL=20)


def two_step_chronoamperometry():
    return with_experiment(reversible(zan.Mechanism()),
                           technique="CA", ST=0.005, E1=-0.8, T1=0.5, E2=0.0, T2=0.25)


def polarography_at_a_dme():
    return with_experiment(reversible(zan.Mechanism(), Ke=0.05),
                           technique="SDC", WE="DME", MF=2.5, ST=0.5, SI=0.005,
                           V1=None,  # one leg, IP to FP
                           FP=-1.0)


def three_legs_with_holds():
    # A second-order step B + B -> C with exact chemistry, conditioning, equilibration
    # and vertex delays on an HMDE, three legs, the second of three cycles stored.
    m = reversible(zan.Mechanism())
    m.add_species(conc=0.0, D=7.5e-6)
    m.add_reaction(2, 2, 3, 0, Kf=50, Kb=0.5)
    return with_experiment(m, WE="HMDE", AP="Exact", CP=0.1, CT=0.3, ET=0.2, IP=0.1,
                           V1=-0.8, V2=0.2, FP=0.0, VD=0.1, SR=0.5, AM="Ramp", NC=3, SC=2, TE=37)


def quarter_sampled_cv():
    return with_experiment(reversible(zan.Mechanism(), Ke=0.02),
                           SI=0.001, AM=1, V1=-0.9, IR="ResistanceEntered", RU=50)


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
