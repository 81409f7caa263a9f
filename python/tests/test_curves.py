# Curve files read into the same Curve objects that simulate() returns, written back
# as the program writes them, and the square-wave layout of forward, reverse and net.
import numpy as np
import pytest

import zan
from conftest import program_curve


def test_simulation_file_reads_back_as_the_simulated_curve(folder):
    program_curve(folder, "ec.mec")
    read = zan.read_sim(str(folder / "ec.sim"))
    simulated = zan.simulate(zan.read_mechanism(str(folder / "ec.mec")))
    assert read.i.tobytes() == simulated.i.tobytes()
    assert read.E.tobytes() == simulated.E.tobytes()
    assert read.t.tobytes() == simulated.t.tobytes()
    assert (read.technique, read.experiment.NP, read.experiment.SR) == ("CV", 1001, 0.2)
    assert read.NI is None and simulated.NI == 12
    read.write(str(folder / "again.sim"))
    assert (folder / "again.sim").read_bytes() == (folder / "ec.sim").read_bytes()


def test_ascii_curve_has_no_settings(folder):
    program_curve(folder, "revers.mec", b"P")
    c = zan.read_curve(str(folder / "revers.prn"))
    simulated = zan.simulate(zan.read_mechanism(str(folder / "revers.mec")))
    assert c.technique is None and c.t is None and c.experiment is None
    np.testing.assert_array_equal(c.E, simulated.E)  # written with %.3f: whole mV
    np.testing.assert_allclose(c.i, simulated.i, rtol=1e-6)  # written with %E: 7 digits
    with pytest.raises(zan.RefusedValue):
        c.write(str(folder / "x.sim"))


def m270_text(potentials, currents):
    """An M270 data file with text rows: CV from -0.2 V to 0.6 V in 2 mV steps."""
    head = ("PN  Model 270\r\nEXT CV\r\nDAT ASCII\r\nSI  0.002\r\nSR  0.1\r\nIP  -0.200\r\n"
            "FP  0.600\r\nNP  %d\r\nEND\r\n" % len(potentials))
    rows = "".join("%g %g %g\r\n" % (i, e, k * 0.02) for k, (i, e) in enumerate(zip(currents, potentials)))
    return (head + "\x1a" + rows).encode("ascii")


def test_m270_programme_is_aligned_on_the_first_measured_potential(tmp_path):
    potentials = [-0.198 + 0.002 * k for k in range(401)]
    currents = [1e-6 * np.tanh(k / 100 - 2) for k in range(401)]
    (tmp_path / "scan.dat").write_bytes(m270_text(potentials, currents))
    c = zan.read_curve(str(tmp_path / "scan.dat"))
    assert (c.experiment.IP, c.experiment.FP, c.experiment.segments) == (-0.198, 0.602, 1)
    assert c.E[400] == 0.602 and len(c) == 401
    np.testing.assert_allclose(c.i, np.float32(currents), rtol=1e-5)


# Each row: the file's bytes and ZAN's message for it ({} is the path).
def broken_files(folder):
    program_curve(folder, "revers.mec")
    sim = (folder / "revers.sim").read_bytes()
    potentials = [-0.198 + 0.002 * k for k in range(401)]
    potentials[400] = 0.604
    return [
        ("read_sim", "cut.sim", sim[:len(sim) // 2],
         "Wrong simulation file [{}]. It ends in its current and potential blocks: "
         + f"{len(sim) // 2 - sim.index(b'END' + bytes([13, 10, 0x1A])) - 6} of 8008 bytes are there."),
        ("read_sim", "mec.sim", (folder / "revers.mec").read_bytes(),
         "Wrong simulation file [{}]. Line 1: the title VA  Zurid 270 Simulation was expected."),
        ("read_prn", "dash.prn", b"/* ASCII - i t */\r\n1 2 3\r\n",
         "Wrong source ASCII file [{}] (line 1: a potential or a current in the first two columns was expected)"),
        ("read_prn", "letters.prn", b"/* ASCII E x t */\r\n1 2 3\r\n",
         "Wrong source ASCII file [{}]. Line 1: the title /* ASCII followed by three column letters, each E, i, t or -, "
         "was expected."),
        ("read_m270", "title.dat", b"PX  Model\r\nEND\r\n", "Wrong M270 file [{}]. Line 1: the title PN  Model 270 was expected."),
        ("read_m270", "fp.dat", m270_text(potentials, [0.0] * 401), "Wrong FP value in M270 file."),
        ("read_mechanism", "tech.mec", (folder / "revers.mec").read_bytes().replace(b"EXT CV", b"EXT EIS"),
         "Technique unknown:\nEIS\n[{}] line 2: EXT CV, SWV, CA or SDC was expected."),
        ("read_mechanism", "count.mec", (folder / "revers.mec").read_bytes().replace(b"\r\n2   /*", b"\r\n21   /*"),
         "Wrong mechanism file [{}]. Line 35: the number of species, 1 to 20, was expected."),
    ]


def test_broken_files_raise_the_programs_message(folder):
    for reader, name, data, message in broken_files(folder):
        path = folder / name
        path.write_bytes(data)
        with pytest.raises(zan.Error) as raised:
            getattr(zan, reader)(str(path))
        assert str(raised.value) == message.format(path), name


@pytest.mark.parametrize("reader,message", [
    ("read_sim", "Unable to read simulation file [{}]."),
    ("read_prn", "Unable to read ASCII file [{}]."),
    ("read_m270", "Unable to read M270 file [{}]."),
    ("read_mechanism", "Unable to read mechanism file [{}]."),
])
def test_missing_file(tmp_path, reader, message):
    path = str(tmp_path / "none")
    with pytest.raises(zan.Error) as raised:
        getattr(zan, reader)(path)
    assert str(raised.value) == message.format(path)


def test_read_curve_refuses_mechanism_and_fit_files(folder):
    for name in ["revers.mec", "revers.FIT"]:
        with pytest.raises(zan.RefusedValue):
            zan.read_curve(str(folder / name))


def test_square_wave_layout(folder):
    c = zan.simulate(zan.read_mechanism(str(folder / "swv.mec")))
    e = c.experiment
    ph, si = e.PH, e.SI
    steps = len(c.forward)
    assert len(c.reverse) == len(c.net) == len(c.E_step) == steps == (len(c) - e.segments) // 2
    # The scan goes down: each forward pulse lies PH below its step, the reverse PH above.
    np.testing.assert_allclose(c.E[1::2][:steps], c.E_step - ph, atol=1e-12)
    np.testing.assert_allclose(c.E[2::2][:steps], c.E_step + ph, atol=1e-12)
    np.testing.assert_allclose(np.diff(c.E_step), -si, atol=1e-12)
    np.testing.assert_array_equal(c.net, c.forward.astype(float) - c.reverse.astype(float))
    np.testing.assert_allclose(c.t[:3], [0, e.ST / 2, e.ST])
    assert zan.simulate(zan.read_mechanism(str(folder / "revers.mec"))).net is None


def test_with_current_keeps_the_points_and_settings(folder):
    c = zan.simulate(zan.read_mechanism(str(folder / "revers.mec")))
    doubled = c.with_current(2.0 * c.i)
    np.testing.assert_array_equal(doubled.i, 2 * c.i)
    assert doubled.E.tobytes() == c.E.tobytes() and doubled.experiment.NP == 1001
    for bad in [c.i[:-1], np.full(len(c), np.nan), np.full(len(c), 1e300)]:
        with pytest.raises(zan.RefusedValue):
            c.with_current(bad)


@pytest.mark.parametrize("settings,first", [
    (dict(NC=3, SC=3), 1),   # a later cycle: point 0 is the first cycle's start
    (dict(NC=3, SC=1), 0),
    (dict(), 0),
    (dict(technique="CA", V1=-0.8, T1=0.05), 10),  # the ten lead-in points at IP
])
def test_measured_marks_the_points_that_are_measurements(settings, first):
    m = zan.Mechanism()
    a = m.add_species(1.0, 1e-5)
    b = m.add_species(0.0, 1e-5)
    m.add_couple(a, b, 1, -0.4, 1.0, 0.5)
    m.experiment.SI = 0.01
    for key, value in settings.items():
        setattr(m.experiment, key, value)
    c = zan.simulate(m)
    assert c.measured.dtype == np.bool_ and len(c.measured) == len(c)
    assert not c.measured[:first].any() and c.measured[first:].all()
    # The file layout is kept: E, i, t still hold every point.
    assert len(c.E) == len(c.i) == len(c.t) == c.experiment.NP
