# Mechanisms from Python: files read and written as the program writes them, built in
# code, and edited by attribute under the rules of the program's own screens.
import math

import pytest

import zan
from conftest import EXAMPLES


def mec_lines(path):
    return path.read_bytes().split(b"\r\n")


@pytest.mark.parametrize("name", ["revers", "quasi", "ec", "ee", "swv", "ca"])
def test_example_reads_and_writes_back_unchanged(tmp_path, name):
    zan.read_mechanism(str(EXAMPLES / (name + ".mec"))).write(str(tmp_path / "out.mec"))
    assert (tmp_path / "out.mec").read_bytes() == (EXAMPLES / (name + ".mec")).read_bytes()


def test_analysis_section_is_read_but_not_written(tmp_path):
    source = (EXAMPLES / "analys.mec").read_bytes()
    zan.Mechanism.read(str(EXAMPLES / "analys.mec")).write(str(tmp_path / "out.mec"))
    assert (tmp_path / "out.mec").read_bytes() == source[:source.index(b"Analysis\r\n")]


def test_mechanism_built_in_code_is_the_example_file(tmp_path):
    m = zan.Mechanism()
    a = m.add_species(conc=1.0, D=1e-5)
    b = m.add_species(conc=0.0)
    m.add_couple(a, b, n=1, E=-0.5, Ke=1e4, alpha=0.5)
    m.experiment.comment = "Reversible one-electron reduction A + e- = B"
    m.write(str(tmp_path / "built.mec"))
    built, example = mec_lines(tmp_path / "built.mec"), mec_lines(EXAMPLES / "revers.mec")
    # Only the date and time stamps differ: the example was saved by the program.
    differ = [k for k, (x, y) in enumerate(zip(built, example)) if x != y]
    assert len(built) == len(example)
    assert [built[k][:4] for k in differ] == [b"DR  ", b"TR  "]


def test_reading_a_mechanism_gives_its_values():
    m = zan.read_mechanism(str(EXAMPLES / "ee.mec"))
    assert [s.number for s in m.species] == [1, 2, 3]
    assert (m.couples[0].E, m.couples[1].E) == (-0.4, -0.7)
    assert (m.couples[1].ox, m.couples[1].red) == (2, 3)
    assert m.species[0].D == 1e-5  # a 32-bit D shown as the number written
    e = m.experiment
    assert (e.technique, e.IP, e.V1, e.V2, e.FP, e.SR, e.SI) == ("CV", 0.0, -1.0, None, 0.0, 0.2, 0.002)
    assert (e.TE, e.AR, e.DL, e.RU, e.WE, e.AP, e.IR, e.AM) == (25.0, 0.01, 0.0, 0.0, "Solid", "Fast", "None", 4)


# Each row: assignments in order, then the settings they must leave (parameter
# screen rules: IP carries FP along while they are equal, V1/V2/T2 set the number of
# legs, SR sets ST, potentials snap onto the SI grid).
RULES = [
    ([("IP", -0.2)], {"IP": -0.2, "FP": -0.2}),
    ([("FP", 0.1), ("IP", -0.2)], {"IP": -0.2, "FP": 0.1}),
    ([("V1", None)], {"segments": 1, "V1": None, "V2": None}),
    # V1 is placed 1 mV before V2, then snapped onto the 2 mV grid from IP.
    ([("V1", None), ("V2", 0.5)], {"segments": 3, "V1": 0.498, "V2": 0.5}),
    ([("V2", 0.5), ("V2", None)], {"segments": 2, "V2": None}),
    ([("SR", 0.05)], {"SR": 0.05, "ST": 0.04}),
    ([("SI", 0.0026)], {"SI": 0.003, "ST": 0.015, "V1": -0.999}),
    ([("V1", -0.801)], {"V1": -0.8}),
    ([("AM", "All"), ("V1", -0.5)], {"AM": "All", "NP": 2004}),
    ([("AM", 7 % 5)], {"AM": 2}),
    ([("technique", "SWV")], {"ST": 1 / 60, "NP": 2004, "AM": 4}),
    ([("technique", "CA")], {"NC": 1, "SC": 1, "T1": 1.0, "NP": 110}),
    ([("technique", "CA"), ("T2", 0.5)], {"NP": 160, "segments": 3, "E2": -0.999}),
    ([("technique", "SDC"), ("ST", 0.5)], {"SR": 0.004}),
    ([("NC", 3), ("SC", 1)], {"NP": 2002}),
    ([("NC", 3), ("SC", 3)], {"NP": 1001}),
    ([("TE", 37)], {"TE": 37.0}),
    ([("DL", 10), ("RU", 150)], {"DL": 10.0, "RU": 150.0}),
    ([("WE", "dme"), ("MF", 2.5)], {"WE": "DME", "AR": 2.5}),
    ([("CT", 2.5), ("CT", None)], {"CT": None}),
]


@pytest.mark.parametrize("assignments,expected", RULES)
def test_assignments_follow_the_parameter_screen(assignments, expected):
    e = zan.Mechanism().experiment
    for name, value in assignments:
        setattr(e, name, value)
    got = {name: getattr(e, name) for name in expected}
    for name, value in expected.items():
        if isinstance(value, float):
            assert got[name] == pytest.approx(value, rel=1e-12), name
        else:
            assert got[name] == value, name


REFUSED_SETTINGS = [
    ("SR", 0), ("SR", None), ("SI", 0.0008), ("SI", None), ("AR", 0), ("AR", -1),
    ("WE", "Xenon"), ("AP", "Slow"), ("IR", "Q"), ("AM", 6), ("AM", "Half"),
    ("technique", "EIS"), ("IP", None), ("IP", 40.0), ("FP", math.nan), ("SR", math.inf),
    ("comment", "50 \u20ac"),  # no euro sign in code page 437
]


@pytest.mark.parametrize("name,value", REFUSED_SETTINGS)
def test_refused_setting_changes_nothing(tmp_path, name, value):
    m = zan.read_mechanism(str(EXAMPLES / "ec.mec"))
    with pytest.raises(zan.RefusedValue):
        setattr(m.experiment, name, value)
    m.write(str(tmp_path / "after.mec"))
    assert (tmp_path / "after.mec").read_bytes() == (EXAMPLES / "ec.mec").read_bytes()


def test_first_vertex_cannot_be_passed_in_chronoamperometry():
    e = zan.Mechanism().experiment
    e.technique = "CA"
    with pytest.raises(zan.RefusedValue, match="Command Error"):
        e.E1 = None
    assert e.E1 == -1.0


# The mechanism screen's rules: E within +-30 V, Ke above 0, 0 < alpha < 1, n from 1,
# Kf/Kb/conc from 0, D above 0 and representable in 32 bits.
REFUSED_VALUES = [
    ("couples", "E", 31.0), ("couples", "Ke", 0.0), ("couples", "alpha", 1.0),
    ("couples", "alpha", 0.0), ("couples", "n", 0), ("couples", "ox", 4), ("couples", "red", 0),
    ("reactions", "Kf", -1.0), ("reactions", "Kb", math.nan), ("reactions", "c", 4),
    ("species", "D", 0.0), ("species", "D", 1e-50), ("species", "conc", -1.0),
]


@pytest.mark.parametrize("part,field,value", REFUSED_VALUES)
def test_refused_mechanism_value_changes_nothing(tmp_path, part, field, value):
    m = zan.read_mechanism(str(EXAMPLES / "ec.mec"))
    with pytest.raises(zan.RefusedValue):
        setattr(getattr(m, part)[0], field, value)
    m.write(str(tmp_path / "after.mec"))
    assert (tmp_path / "after.mec").read_bytes() == (EXAMPLES / "ec.mec").read_bytes()


def test_mechanism_values_are_stored_as_the_program_stores_them():
    m = zan.read_mechanism(str(EXAMPLES / "ec.mec"))
    c = m.couples[0]
    c.E = -0.4506  # whole millivolts, rounded
    c.n = 2
    m.species[1].D = 7.3e-6  # a 32-bit real
    m.reactions[0].Kf = 0.0
    assert (c.E, c.n, m.species[1].D, m.reactions[0].Kf) == (-0.451, 2, 7.3e-6, 0.0)


def test_capacities_are_refused_whole():
    m = zan.Mechanism()
    for _ in range(20):
        m.add_species(conc=1.0)
    with pytest.raises(zan.RefusedValue):
        m.add_species(conc=1.0)
    for _ in range(10):
        m.add_couple(1, 2)
    with pytest.raises(zan.RefusedValue):
        m.add_couple(1, 2)
    assert (len(m.species), len(m.couples)) == (20, 10)


def test_refused_addition_leaves_no_half_item():
    m = zan.Mechanism()
    m.add_species(conc=1.0)
    with pytest.raises(zan.RefusedValue):
        m.add_species(conc=1.0, D=-1)
    with pytest.raises(zan.RefusedValue):
        m.add_couple(1, 1, Ke=0)
    with pytest.raises(zan.RefusedValue):
        m.add_reaction(1, 0, 2)  # species 2 does not exist
    assert (len(m.species), len(m.couples), len(m.reactions)) == (1, 0, 0)


def test_removed_couple_and_its_stale_view():
    m = zan.read_mechanism(str(EXAMPLES / "ee.mec"))
    first, second = m.couples[0], m.couples[1]
    del m.couples[0]
    assert len(m.couples) == 1 and m.couples[0].E == -0.7
    assert first.E == -0.7  # the view names a position, which now holds the second
    with pytest.raises(IndexError):
        second.E
    with pytest.raises(zan.RefusedValue):
        del m.species[0]


def test_species_of_another_mechanism_is_refused():
    m, other = zan.Mechanism(), zan.Mechanism()
    a = m.add_species(conc=1.0)
    b = other.add_species(conc=1.0)
    with pytest.raises(zan.RefusedValue):
        m.add_couple(a, b)


def test_comment_keeps_its_code_page_437_bytes(tmp_path):
    m = zan.read_mechanism(str(EXAMPLES / "revers.mec"))
    m.experiment.comment = "α = 0.5 at 25 °C, ½ mM"
    m.write(str(tmp_path / "c.mec"))
    assert b"DE1 \xe0 = 0.5 at 25 \xf8C, \xab mM\r\n" in (tmp_path / "c.mec").read_bytes()
    assert zan.read_mechanism(str(tmp_path / "c.mec")).experiment.comment == "α = 0.5 at 25 °C, ½ mM"
    m.experiment.comment = "x" * 70
    assert m.experiment.comment == "x" * 66


def test_parameter_screen_lines_in_screen_units():
    e = zan.Mechanism().experiment
    e.command("si 5")  # mV on the screen
    e.command("SDC")
    e.command("ST 50")  # ms; in CV it would follow from SR again
    assert (e.SI, e.ST, e.technique, e.SR) == (0.005, 0.05, "SDC", pytest.approx(0.1))
    for line in ["RUN", "NP 5", "XYZ 1", "SR 0"]:
        with pytest.raises(zan.RefusedValue, match="Command Error"):
            e.command(line)


def test_copy_is_independent():
    m = zan.read_mechanism(str(EXAMPLES / "revers.mec"))
    c = m.copy()
    c.couples[0].E = -0.3
    c.experiment.SR = 1.0
    assert (m.couples[0].E, m.experiment.SR) == (-0.5, 0.2)
