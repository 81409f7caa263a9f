# A run the program refuses raises its message as a Python exception; the interpreter
# and the module go on working afterwards.
import pytest

import zan
from conftest import EXAMPLES, run_program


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


# None where a mechanism or a curve belongs is a TypeError, never a crash of the
# interpreter; the module goes on working.
def a_curve():
    return zan.simulate(one_couple())


NONE_ARGUMENTS = [
    ("simulate(None)", lambda: zan.simulate(None)),
    ("fit(None, c)", lambda: zan.fit(None, a_curve(), ["E1"])),
    ("fit(m, None)", lambda: zan.fit(one_couple(), None, ["E1"])),
    ("fit(m, [None])", lambda: zan.fit(one_couple(), [None], ["E1"])),
    ("fit(m, [c, None])", lambda: zan.fit(one_couple(), [a_curve(), None], ["E1"])),
    ("fit(m, [c, 3])", lambda: zan.fit(one_couple(), [a_curve(), 3], ["E1"])),
    ("grid(None, ...)", lambda: zan.grid(None, {"SR": [0.1]})),
]


@pytest.mark.parametrize("call", [c for _, c in NONE_ARGUMENTS], ids=[n for n, _ in NONE_ARGUMENTS])
def test_none_for_a_mechanism_or_curve_is_a_type_error(call):
    with pytest.raises(TypeError):
        call()
    assert len(zan.simulate(one_couple())) == 1001


@pytest.mark.parametrize("threads", [-1, 4097, 100000])
def test_grid_threads_are_bounded_as_the_command_lines_jobs(threads):
    with pytest.raises(zan.RefusedValue) as raised:
        zan.grid(one_couple(), {"SR": [0.1]}, threads=threads)
    assert str(raised.value) == "threads must be 0 (every usable core) or 1 to 4096, not %d" % threads
    assert len(zan.grid(one_couple(), {"SR": [0.1]}, threads=2)) == 1


# Values the parameter screen accepts one by one but refuses at RUN, because the run
# would be poisoned: Python refuses them too, in the screen's words, in simulate, grid
# and fit.
POISONED = [
    ({"Ke1": 1e308}, "Ke of couple 1 too large for the time step"),
    ({"TE": -273.15}, "Temperature must be above 0 K"),
    ({"TE": -300}, "Temperature must be above 0 K"),
]


def poisoned(values):
    m = one_couple()
    for name, v in values.items():
        if name == "Ke1":
            m.couples[0].Ke = v
        else:
            setattr(m.experiment, name, v)
    return m


@pytest.mark.parametrize("values,message", POISONED)
def test_poisoned_run_is_refused_in_simulate_and_grid(values, message):
    with pytest.raises(zan.RefusedValue) as raised:
        zan.simulate(poisoned(values))
    assert str(raised.value) == message
    (name, v), = values.items()
    g = zan.grid(one_couple(), {name: [0.01 if name == "Ke1" else 25, v]}, on_error="skip")
    assert g.errors == [None, message]
    with pytest.raises(zan.RefusedValue) as raised:
        zan.grid(one_couple(), {name: [v]})
    assert str(raised.value) == "Run 0 of the grid: " + message


@pytest.mark.parametrize("values,message", POISONED)
def test_poisoned_fit_is_refused(tmp_path, values, message):
    # An ASCII curve carries no settings: the fit simulates it with the mechanism's.
    a_curve().write(str(tmp_path / "curve.prn"))
    ascii_curve = zan.read_prn(str(tmp_path / "curve.prn"))
    with pytest.raises(zan.RefusedValue) as raised:
        zan.fit(poisoned(values), ascii_curve, ["E1"])
    assert str(raised.value) == message


def test_global_fit_refuses_a_curve_whose_own_settings_poison_the_run(tmp_path):
    # The second curve's file holds a temperature below 0 K; the first is sound.
    a_curve().write(str(tmp_path / "cold.sim"))
    data = (tmp_path / "cold.sim").read_bytes()
    (tmp_path / "cold.sim").write_bytes(data.replace(b"CLL TE  25\r\n", b"CLL TE  -300\r\n", 1))
    cold = zan.read_sim(str(tmp_path / "cold.sim"))
    assert cold.experiment.TE == -300
    with pytest.raises(zan.RefusedValue) as raised:
        zan.fit(one_couple(), [a_curve(), cold], ["E1"])
    assert str(raised.value) == "Curve 2 (%s): Temperature must be above 0 K" % (tmp_path / "cold.sim")


def test_the_program_refuses_the_same_run_in_the_same_words(folder):
    done = run_program(folder, "revers.mec", b"ex\nTE -300\nRUN\n \x1b\x1b")
    assert b"Temperature must be above 0 K" in done.stdout


# Every refused value says which rule it breaks, after the screen's own refusal.
REFUSED_VALUES = [
    (lambda m: setattr(m.experiment, "SR", 0), "Command Error: SR 0: SR must be above 0 V/s"),
    (lambda m: setattr(m.experiment, "SR", -1.5), "Command Error: SR -1.5: SR must be above 0 V/s"),
    (lambda m: setattr(m.experiment, "SI", 0.0), "Command Error: SI 0: SI must be at least 1 mV"),
    (lambda m: setattr(m.experiment, "AR", 0), "Command Error: AR 0: AR must be above 0 cm2"),
    (lambda m: setattr(m.experiment, "IP", None), "Command Error: IP None: IP cannot be None here"),
    (lambda m: setattr(m.experiment, "FP", 40.0),
     "Command Error: FP 40: FP must lie within -32.768 .. 32.767 V"),
    (lambda m: m.experiment.command("SR 0"), "Command Error: SR 0: SR must be above 0 V/s"),
    (lambda m: m.experiment.command("QQ 1"), "Command Error: QQ 1: no parameter keyword begins the line"),
    (lambda m: setattr(m.couples[0], "Ke", 0), "Command Error: Ke 1 0: Ke must be above 0 cm/s"),
    (lambda m: setattr(m.couples[0], "alpha", 1.0), "Command Error: alpha 1 1: alpha must lie between 0 and 1"),
    (lambda m: setattr(m.couples[0], "n", 0), "Command Error: n 1 0: n must be a whole number of electrons"),
    (lambda m: setattr(m.species[1], "D", 0), "Command Error: D 2 0: D must be above 0 cm2/s"),
    (lambda m: zan.fit(m, zan.simulate(m), {"Ke1": 0.0}), "Command Error: o ke 1 0: Ke must be above 0 cm/s"),
    (lambda m: m.experiment.command("WE Mercury"), "Command Error: WE Mercury: WE must be Solid, HMDE or DME"),
]


@pytest.mark.parametrize("refuse,message", REFUSED_VALUES)
def test_a_refused_value_says_why(refuse, message):
    m = one_couple()
    before = repr(m.experiment)
    with pytest.raises(zan.RefusedValue) as e:
        refuse(m)
    assert str(e.value).startswith(message)
    assert repr(m.experiment) == before  # and changes nothing
