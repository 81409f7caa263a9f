# The notebook-style example runs from start to end and fits back what it simulated.
import re
import subprocess
import sys

from conftest import EXAMPLES


def test_scan_rate_example(tmp_path):
    done = subprocess.run([sys.executable, str(EXAMPLES / "scan_rates.py")], cwd=tmp_path,
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    out = done.stdout
    assert "6 runs on" in out
    E = float(re.search(r"^E  = (\S+) V", out, re.M).group(1))
    Ke = float(re.search(r"^Ke = (\S+) cm/s", out, re.M).group(1))
    assert abs(E + 0.5) <= 0.002 and abs(Ke / 0.01 - 1) < 0.05
