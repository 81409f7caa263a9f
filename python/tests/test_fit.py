# zan.fit against the program's own best fit: the same log byte for byte for a single
# fit and for a global fit over three scan rates (on any number of threads), the
# parameters of a simulated curve recovered, refusals with ZAN's messages, Ctrl-C.
import os
import signal
import threading

import numpy as np
import pytest

import zan
from conftest import EXAMPLES, program_curve, run_program
from test_interrupt import calls_of

# Select E and Ke of couple 1 from -0.47 V and 0.05 cm/s, leave both screens, ask for
# the log "fitlog.log" and the cycle limit, then decline every save.
SELECT = b"o e 1 -0.47\no ke 1 0.05\nex\nRUN\nYfitlog\n"


def program_fit_log(folder, args, keys):
    done = run_program(folder, args, keys)
    assert done.returncode == 0, done.stdout.decode("utf-8", "replace")
    return (folder / "fitlog.log").read_bytes()


def test_single_fit_is_the_programs(folder):
    program_curve(folder, "quasi.mec")
    expected = program_fit_log(folder, "quasi.sim", b"Y" + SELECT + b"30\nNN")
    m = zan.read_mechanism(str(EXAMPLES / "quasi.mec"))
    curve = zan.read_sim(str(folder / "quasi.sim"))
    # The program's own range of a new fit leaves out the last point.
    r = zan.fit(m, curve, {"E1": -0.47, "Ke1": 0.05}, limit=30, ranges=[(0, len(curve) - 1)])
    assert r.log.encode("cp437") == expected
    assert r.ending == "[30] Maximum number of cycles reached" and r.cycles == 30
    assert r.mechanism.couples[0].Ke == r.values["Ke1"]
    assert m.couples[0].Ke == 0.01  # the mechanism given is left as it was


def test_global_fit_is_the_programs_on_any_number_of_threads(folder, monkeypatch):
    m = zan.read_mechanism(str(EXAMPLES / "quasi.mec"))
    names = ["slow.sim", "mid.sim", "fast.sim"]
    for name, rate in zip(names, [0.05, 0.2, 1.0]):
        m.experiment.SR = rate
        zan.simulate(m).write(str(folder / name))
    (folder / "series.set").write_text("\n".join(names) + "\n")
    (folder / "series.mec").write_bytes((EXAMPLES / "quasi.mec").read_bytes())
    expected = program_fit_log(folder, ["--fit-set", "series.set"], b"Y" + SELECT + b"20\nN")

    monkeypatch.chdir(folder)  # the log names each curve by its file, as the set does
    curves = [zan.read_sim(name) for name in names]
    m = zan.read_mechanism("series.mec")
    logs = set()
    for threads in [1, 3]:
        r = zan.fit(m, curves, {"E1": -0.47, "Ke1": 0.05}, limit=20, threads=threads)
        logs.add(r.log.encode("cp437"))
    assert logs == {expected}
    assert len(r.curves) == 3
    assert r.error == pytest.approx(np.mean([c["error"] for c in r.curves]), rel=1e-12)


def test_fit_recovers_the_parameters_of_a_simulated_curve():
    truth = zan.read_mechanism(str(EXAMPLES / "quasi.mec"))  # E -0.5 V, Ke 0.01, alpha 0.5
    truth.couples[0].alpha = 0.4
    curve = zan.simulate(truth)
    start = zan.read_mechanism(str(EXAMPLES / "quasi.mec"))
    r = zan.fit(start, curve, {"E1": -0.45, "Ke1": 0.04, "alpha1": 0.55})
    assert r.ending.endswith("Best Fitting Done")
    assert r.values["E1"] == pytest.approx(-0.5, abs=0.0015)
    # The simplex stops when its vertices agree within 1 % (alpha 0.01), not when it
    # sits on the truth: from this start Ke ends 3 % and alpha 0.01 away.
    assert r.values["Ke1"] == pytest.approx(0.01, rel=0.05)
    assert r.values["alpha1"] == pytest.approx(0.4, abs=0.015)
    # Each measured curve's part is an object with attributes (its names still read as
    # keys too).
    part = r.curves[0]
    best = part.simulated
    assert isinstance(best, zan.Curve)
    np.testing.assert_allclose(part.slope * best.i + part.intcp, curve.i, atol=1e-2 * np.abs(curve.i).max())
    assert part.error == pytest.approx(r.error)
    assert (part["slope"], part["intcp"], part["error"]) == (part.slope, part.intcp, part.error)
    with pytest.raises(KeyError):
        part["nothing"]


def test_fit_starts_where_the_mechanism_stands():
    m = zan.read_mechanism(str(EXAMPLES / "revers.mec"))
    curve = zan.simulate(m)
    m.couples[0].E = -0.46
    r = zan.fit(m, curve, "E1", limit=40)  # one name alone is a list of one
    first_row = r.log.split("\r\n")[2]
    assert first_row.split() == ["[", "1]", "-0.460"]
    assert r.values["E1"] == pytest.approx(-0.5, abs=0.0015)


REFUSED_FITS = [
    (["Kf1"], "Cannot fit: Kf of reaction 1 is selected; the mechanism has no reaction 1."),
    ({"D3": 1e-5}, "Cannot fit: D of species 3 is selected; the mechanism has no species 3."),
    (["Q1"], "'Q1' names no parameter"),
    ([], "Cannot fit: no parameter is selected"),
    ({"Ke1": 0.0}, "Command Error: o ke 1 0"),
    ({"E1": 31.0}, "Command Error: o e 1 31"),
]


@pytest.mark.parametrize("params,message", REFUSED_FITS)
def test_refused_fit(params, message):
    m = zan.read_mechanism(str(EXAMPLES / "revers.mec"))
    curve = zan.simulate(m)
    with pytest.raises(zan.RefusedValue) as raised:
        zan.fit(m, curve, params)
    assert str(raised.value).startswith(message)


def test_curve_of_another_programme_is_refused(tmp_path):
    # An ASCII curve carries no settings: it is simulated with the mechanism's, which
    # here ask for 801 points where the curve has 1001.
    m = zan.read_mechanism(str(EXAMPLES / "revers.mec"))
    zan.simulate(m).write(str(tmp_path / "curve.prn"))
    curve = zan.read_prn(str(tmp_path / "curve.prn"))
    m.experiment.V1 = -0.8
    with pytest.raises(zan.RefusedValue) as raised:
        zan.fit(m, curve, ["E1"])
    assert str(raised.value) == "Cannot fit: the simulation has 801 points and the measured curve 1001."


def test_interrupt_ends_a_fit_at_the_end_of_its_cycle():
    # A follow-up step at 1e4 1/s makes each simulation take some tens of ms; a fit to
    # convergence takes dozens of them.
    m = zan.read_mechanism(str(EXAMPLES / "revers.mec"))
    m.add_reaction(2, 0, 0, 0, Kf=1e4)
    curve = zan.simulate(m)
    timer = threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT))

    def run():
        timer.start()
        with pytest.raises(KeyboardInterrupt):
            zan.fit(m, curve, {"E1": -0.4, "Kf1": 100.0})

    try:
        events = calls_of("fit", run)
    finally:
        timer.cancel()
    assert events == ["c_call", "c_exception"]


def quasi_with_noise(seed, fraction=0.01):
    """The quasi-reversible example (E -0.5 V, Ke 0.01 cm/s) in 10 mV steps, with
    Gaussian noise of fraction x its largest current."""
    m = zan.read_mechanism(str(EXAMPLES / "quasi.mec"))
    m.experiment.SI = 0.01
    clean = zan.simulate(m)
    noise = np.random.default_rng(seed).normal(0, fraction * np.abs(clean.i).max(), len(clean))
    return m, clean.with_current(clean.i + noise)


def test_each_fitted_value_has_its_interval_and_correlation():
    m, curve = quasi_with_noise(7)
    r = zan.fit(m, curve, {"E1": -0.48, "Ke1": 0.03})
    assert list(r.stderr) == list(r.values) == list(r.ci95) == list(r.determined)
    for name, truth in [("E1", -0.5), ("Ke1", 0.01)]:
        low, high = r.ci95[name]
        assert low < r.values[name] < high, name
        assert low <= truth <= high, name
        assert r.determined[name]
        assert r.stderr[name] > 0
    # Ke in log space: the interval is a factor either way of the value.
    low, high = r.ci95["Ke1"]
    assert r.values["Ke1"] / low == pytest.approx(high / r.values["Ke1"], rel=1e-9)
    assert r.correlation.shape == (2, 2)
    np.testing.assert_allclose(np.diag(r.correlation), 1.0)
    assert r.correlation[0, 1] == pytest.approx(r.correlation[1, 0])
    assert -1 < r.correlation[0, 1] < 1
    assert "95 % intervals (201 points, 197 degrees of freedom" in r.log
    assert r.verdicts == []
    assert "Verdict: no fault found." in r.log


def test_verdicts_name_what_is_wrong_with_a_fit():
    # A curve with two waves, 300 mV apart, fitted with one couple.
    m = zan.read_mechanism(str(EXAMPLES / "revers.mec"))
    m.experiment.SI = 0.01
    first = zan.simulate(m).i
    m.couples[0].E = -0.8
    both = zan.simulate(m)
    r = zan.fit(m, both.with_current(first + 0.6 * both.i), {"E1": -0.45, "alpha1": 0.5}, limit=3)
    assert r.verdicts[0].startswith("The fit reached its cycle limit before it converged")
    assert any(v.endswith("the mechanism does not describe the curve.") for v in r.verdicts), r.verdicts
    assert all(("Verdict: " + v) in r.log for v in r.verdicts)


def test_ke_of_a_reversible_curve_is_only_a_lower_bound():
    m = zan.read_mechanism(str(EXAMPLES / "revers.mec"))  # Ke 1e4 cm/s
    m.experiment.SI = 0.01
    clean = zan.simulate(m)
    noise = np.random.default_rng(3).normal(0, 0.01 * np.abs(clean.i).max(), len(clean))
    r = zan.fit(m, clean.with_current(clean.i + noise), {"E1": -0.48, "Ke1": 100.0})
    assert not r.determined["Ke1"]
    low, high = r.ci95["Ke1"]
    assert high == float("inf") and 0 < low < 100.0
    assert r.determined["E1"]
    line = [l for l in r.log.split("\r\n") if l.startswith("Ke [ 1]")][-1]
    assert line.endswith("cm/s: the curve is reversible, only a lower bound"), line


def test_starts_run_at_once_and_give_the_same_answer_on_any_number_of_threads():
    m, curve = quasi_with_noise(11)
    answers = [zan.fit(m, curve, {"E1": -0.48, "Ke1": 0.03}, starts=4, threads=t) for t in (1, 4)]
    assert answers[0].log == answers[1].log
    assert answers[0].values == answers[1].values
    r = answers[0]
    assert r.starts == 4 and 0 <= r.best_start < 4
    assert 1 <= r.same_minimum <= 4
    assert "Starts: 4, best from start %d; %d reached its minimum" % (r.best_start + 1, r.same_minimum) in r.log
    with pytest.raises(zan.RefusedValue) as raised:
        zan.fit(m, curve, ["E1"], starts=0)
    assert str(raised.value) == "starts: a fit runs from 1 to 64 starts"
