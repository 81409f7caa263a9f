# zan.grid: every run the same as simulate() at that grid point, in grid order, on any
# number of threads; refused runs named or kept; the GIL released while the runs go;
# Ctrl-C stops the grid.
import os
import signal
import sys
import threading
import time

import numpy as np
import pytest

import zan
from conftest import EXAMPLES
from test_interrupt import calls_of


def quasi():
    return zan.read_mechanism(str(EXAMPLES / "quasi.mec"))


def test_runs_are_simulations_in_grid_order_on_any_number_of_threads():
    rates, constants = [0.05, 0.2, 1.0], [1e-3, 1e-2, 1e-1, 1.0]
    grids = [zan.grid(quasi(), {"SR": rates, "Ke1": constants}, threads=n) for n in [1, 3, 8]]
    assert [g.threads for g in grids] == [1, 3, 8]
    for g in grids:
        np.testing.assert_array_equal(g.values["SR"], np.repeat(rates, 4))
        np.testing.assert_array_equal(g.values["Ke1"], np.tile(constants, 3))
        assert g.i.tobytes() == grids[0].i.tobytes()
    g = grids[1]
    for k in [0, 5, 11]:
        m = quasi()
        m.experiment.SR = g.values["SR"][k]
        m.couples[0].Ke = g.values["Ke1"][k]
        c = zan.simulate(m)
        assert g.i[k].tobytes() == c.i.tobytes()
        assert g.curves[k].E.tobytes() == c.E.tobytes()
    np.testing.assert_array_equal(g.E[0], g.curves[0].E)
    np.testing.assert_array_equal(g.t[0], g.curves[0].t)


def test_linear_sweep_and_accuracy_target_in_a_grid():
    # AM "Linear" and AC take grid values as every setting does; each run is the same
    # as simulate() there, its accuracy stated only under a target.
    modes, targets = [4, "Linear"], [0, 0.1]
    g = zan.grid(quasi(), {"AM": modes, "AC": targets})
    for k in range(4):
        m = quasi()
        m.experiment.AM = modes[k // 2]
        m.experiment.AC = targets[k % 2]
        c = zan.simulate(m)
        assert g.i[k].tobytes() == c.i.tobytes()
        assert (g.curves[k].accuracy is None) == (targets[k % 2] == 0)
    assert 0 < g.curves[3].accuracy < 0.001
    assert g.i[0].tobytes() != g.i[2].tobytes()  # the staircase is no linear sweep


def test_runs_of_different_length_are_padded():
    g = zan.grid(quasi(), {"SI": [0.002, 0.004], "technique": ["CV", "SWV"]})
    assert list(g.NP) == [1001, 2004, 501, 1004]
    assert np.isnan(g.i[0, 1001:]).all() and not np.isnan(g.i[0, :1001]).any()
    assert g.i.shape == (4, 2004)


def test_refused_runs():
    with pytest.raises(zan.RefusedValue, match=r"^Run 1 of the grid: Command Error: SI 0: SI must be at least 1 mV$"):
        zan.grid(quasi(), {"SI": [0.001, 0.0, 0.002]})
    with pytest.raises(zan.RefusedValue, match=r"^Run 2 of the grid: Too many points!"):
        zan.grid(quasi(), {"AM": [4, "Ramp", "All"]})
    g = zan.grid(quasi(), {"Ke1": [0.01, -1.0, 0.1]}, on_error="skip")
    assert g.errors == [None, "Command Error: Ke 1 -1: Ke must be above 0 cm/s", None]
    assert g.curves[1] is None and list(g.NP) == [1001, 0, 1001]
    assert np.isnan(g.i[1]).all()
    # A reaction the mechanism has not got is a refused run like any other...
    g = zan.grid(quasi(), {"Kf1": [1.0]}, on_error="skip")
    assert g.errors == ["Command Error: Kf 1 1: there is no reaction 1 (the mechanism has 0)"]
    # ...a name that is no setting, or an axis without values, no grid at all.
    for grid in [{"XX": [1]}, {"SR": []}]:
        with pytest.raises(zan.RefusedValue):
            zan.grid(quasi(), grid, on_error="skip")


def test_the_gil_is_released_while_the_runs_go():
    # With a switch interval of a minute Python never takes the GIL away from the grid's
    # thread; a second thread, which gives the GIL up itself at every step, can only
    # run where the grid lets go of it.
    progress = [0]
    started, done = threading.Event(), threading.Event()
    seen = []

    class Watched:
        """A rate that notes, when the grid reads it, how far the other thread got."""

        def __init__(self, v, first=False):
            self.v, self.first = v, first

        def __float__(self):
            if self.first:
                started.set()
            seen.append(progress[0])
            return float(self.v)

    def spin():
        started.wait()
        while not done.is_set():
            progress[0] += 1
            time.sleep(0)

    m = quasi()
    m.add_reaction(2, 0, 0, 0, Kf=1e3)  # runs of some milliseconds each
    values = [Watched(0.01, first=True)] + [Watched(v) for v in np.geomspace(0.02, 1, 23)]
    other = threading.Thread(target=spin)
    interval = sys.getswitchinterval()
    sys.setswitchinterval(60)
    other.start()
    try:
        zan.grid(m, {"Ke1": values}, threads=2)
    finally:
        done.set()
        sys.setswitchinterval(interval)
        other.join()
    assert seen[0] == 0 and seen[-1] > 0


def test_interrupt_stops_the_grid():
    m = quasi()
    m.add_reaction(2, 0, 1, 0, Kf=1e6)  # runs of seconds each
    timer = threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT))

    def run():
        timer.start()
        with pytest.raises(KeyboardInterrupt):
            zan.grid(m, {"SR": [0.2, 0.3, 0.4, 0.5]}, threads=2)

    try:
        events = calls_of("grid", run)
    finally:
        timer.cancel()
    assert events == ["c_call", "c_exception"]
