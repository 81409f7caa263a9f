# Instrument exports read by the module as the program's import reads them: for every
# fixture the simulation file written from the module's curve is the one that
# `zan --import FILE -o NAME.sim` writes, byte for byte, with the cycle and sign options
# too; the rows as the file holds them; the program's refusals.
import re

import numpy as np
import pytest

import zan
from conftest import SOURCE, run_program

FIXTURES = sorted(p for p in (SOURCE / "tests" / "import" / "fixtures").iterdir() if p.suffix != ".py")


def program_import(folder, path, *options):
    done = run_program(folder, ["--import", str(path), *options, "-o", "program.sim"], b"")
    assert done.returncode == 0, done.stdout.decode("utf-8", "replace")
    return (folder / "program.sim").read_bytes(), done.stdout.decode("utf-8")


@pytest.mark.parametrize("path", FIXTURES, ids=lambda p: p.name)
def test_export_reads_as_the_programs_import(tmp_path, path):
    expected, transcript = program_import(tmp_path, path)
    curve = zan.read_export(str(path))
    curve.write(str(tmp_path / "module.sim"))
    assert (tmp_path / "module.sim").read_bytes() == expected
    # The report is the programme the program prints, line for line.
    printed = [line.strip() for line in transcript.splitlines()[1:] if line.startswith("  ")]
    assert [line.strip() for line in curve.report] == printed
    rows = int(re.search(r": (\d+) rows, (\d+) cycle", transcript).group(1))
    raw = zan.read_rows(str(path))
    assert len(raw["E"]) == len(raw["I"]) == len(raw["cycle"]) == rows
    assert zan.read_curve(str(path)).i.tobytes() == curve.i.tobytes()


def test_cycle_and_sign_options_are_the_programs(tmp_path):
    path = next(p for p in FIXTURES if p.name == "gamry_cv.DTA")
    expected, _ = program_import(tmp_path, path, "--cycle", "1", "--invert-current")
    curve = zan.read_export(str(path), cycle=1, invert_current=True)
    assert (curve.cycle, curve.cycles) == (1, 2)
    curve.write(str(tmp_path / "module.sim"))
    assert (tmp_path / "module.sim").read_bytes() == expected
    last = zan.read_export(str(path))
    assert last.cycle == 2 and not np.array_equal(last.i, curve.i)


def test_settings_the_file_does_not_state_come_from_the_mechanism():
    path = next(p for p in FIXTURES if p.name == "chi_cv.txt")  # states no area
    m = zan.Mechanism()
    m.experiment.AR = 0.07
    assert zan.read_export(str(path), mechanism=m).experiment.AR == 0.07
    assert zan.read_export(str(path)).experiment.AR == 0.01


def test_a_file_that_is_no_export(tmp_path):
    (tmp_path / "notes.txt").write_text("nothing to measure here\n")
    with pytest.raises(zan.Error, match=r"notes\.txt"):
        zan.read_export(str(tmp_path / "notes.txt"))
    with pytest.raises(zan.Error, match=r"^Unable to read data file \["):
        zan.read_export(str(tmp_path / "missing.txt"))


def test_measurement_of_a_session_is_the_programs(tmp_path):
    # A session of three measurements made from the fixture's one: the second keeps
    # every row, the others lose their last rows, so that each is told by its points.
    import json
    source = next(p for p in FIXTURES if p.name == "palmsens_cv.pssession")
    session = json.loads(source.read_bytes().decode("utf-16"))
    one = session["measurements"][0]
    entries = []
    for k, keep in enumerate((-10, None, -20)):
        entry = json.loads(json.dumps(one))
        entry["title"] = "CV %d" % (k + 1)
        for array in entry["dataset"]["values"]:
            array["datavalues"] = array["datavalues"][:keep]
        entries.append(entry)
    session["measurements"] = entries
    path = tmp_path / "three.pssession"
    path.write_bytes(json.dumps(session).encode("utf-16"))
    for measurement in (0, 1, 2, 3):
        options = ["--measurement", str(measurement)] if measurement else []
        expected, transcript = program_import(tmp_path, path, *options)
        curve = zan.read_export(str(path), measurement=measurement)
        curve.write(str(tmp_path / "module.sim"))
        assert (tmp_path / "module.sim").read_bytes() == expected
        taken = measurement or 3
        assert "Measurement %d taken" % taken in transcript
        assert curve.measurement == taken
        assert curve.report[0].startswith("Measurements in the file")
        rows = zan.read_rows(str(path), measurement=measurement)
        assert len(rows["E"]) == len(one["dataset"]["values"][0]["datavalues"]) - (10, 0, 20)[taken - 1]
    with pytest.raises(zan.Error, match=r"Measurement 4 does not exist in data file \[.*\]: it holds 3 "
                                            r"measurements \(--measurement 1 to 3\)\."):
        zan.read_export(str(path), measurement=4)
