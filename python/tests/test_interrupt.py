# Ctrl-C during a long simulation: the run itself stops and raises KeyboardInterrupt,
# rather than finishing its work and leaving the interrupt to the next Python line.
import os
import signal
import sys
import threading

import pytest

import zan
from conftest import EXAMPLES


def long_run():
    # A follow-up step B -> A at 1e6 1/s needs 15000 time steps per potential step:
    # 4000 points of it take many seconds.
    m = zan.read_mechanism(str(EXAMPLES / "revers.mec"))
    m.add_reaction(2, 0, 1, 0, Kf=1e6)
    m.experiment.SI = 0.001
    m.experiment.V1 = -1.999
    return m


def calls_of(function_name, action):
    """Runs action and returns the profiler's events of the named C function: a
    function that raised itself shows "c_exception", one that returned "c_return"."""
    events = []

    def profile(frame, event, arg):
        if event.startswith("c_") and getattr(arg, "__name__", "") == function_name:
            events.append(event)

    sys.setprofile(profile)
    try:
        action()
    finally:
        sys.setprofile(None)
    return events


def test_interrupt_stops_a_long_simulation():
    m = long_run()
    timer = threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT))

    def run():
        timer.start()
        with pytest.raises(KeyboardInterrupt):
            zan.simulate(m)

    try:
        events = calls_of("simulate", run)
    finally:
        timer.cancel()
    assert events == ["c_call", "c_exception"]
    assert len(zan.simulate(zan.read_mechanism(str(EXAMPLES / "revers.mec")))) == 1001
