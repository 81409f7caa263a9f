# A run the program refuses raises its message as a Python exception; the interpreter
# and the module go on working afterwards.
import pytest

import zan
from conftest import EXAMPLES


def one_couple(**experiment):
    m = zan.read_mechanism(str(EXAMPLES / "revers.mec"))
    for name, value in experiment.items():
        setattr(m.experiment, name, value)
    return m


def empty_concentrations():
    m = one_couple()
    m.species[0].conc = 0
    return m


def chemistry_too_fast():
    m = one_couple()
    m.add_reaction(2, 0, 1, 0, Kf=1e12)
    return m


REFUSED_RUNS = [
    (zan.Mechanism, zan.Error,
     "Mechanism needs 1 to 20 species, 1 to 10 couples, 0 to 10 reactions [Do_Simul]."),
    (empty_concentrations, zan.Error, "Concentrations must not all be 0 [Do_Simul]."),
    (chemistry_too_fast, zan.Error, "Chemistry needs more than 32764 time steps per step [Do_Simul]."),
    (lambda: one_couple(IR="DoubleLayer"), zan.Error, "Double layer needs RU and DL above 0 [Do_Simul]."),
    (lambda: one_couple(CT=1.0), zan.Error,
     "Condition potential must be set for a condition time [Do_Simul]."),
    (lambda: one_couple(AM="All"), zan.RefusedValue, "Too many points! (NP 4004, at most 4000)"),
]


@pytest.mark.parametrize("build,error,message", REFUSED_RUNS)
def test_refused_run_raises_the_programs_message(build, error, message):
    with pytest.raises(error) as raised:
        zan.simulate(build())
    assert str(raised.value) == message
    assert len(zan.simulate(one_couple())) == 1001  # and the next run goes on


def test_error_classes():
    assert issubclass(zan.RefusedValue, zan.Error)
    assert issubclass(zan.RefusedValue, ValueError)
    assert issubclass(zan.Error, RuntimeError)
