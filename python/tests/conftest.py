# Shared fixtures: the bundled examples in a private folder, and the program itself
# run headless there, so that the module is held to what ZAN writes.
import os
import pathlib
import shutil
import struct
import subprocess

import pytest

SOURCE = pathlib.Path(os.environ.get("ZAN_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
PROGRAM = os.environ.get("ZAN_BINARY", str(SOURCE / "build" / "zan"))
EXAMPLES = SOURCE / "examples"


@pytest.fixture
def folder(tmp_path):
    """A private folder holding copies of the bundled mechanism files."""
    for f in EXAMPLES.glob("*.mec"):
        shutil.copy(f, tmp_path)
    return tmp_path


def run_program(folder, args, keys):
    """Runs ZAN headless with the arguments (a start-up file name, or a list) and the
    keys on standard input; returns the completed process (transcript in stdout)."""
    args = [args] if isinstance(args, str) else list(args)
    # A sanitizer runtime preloaded for the interpreter is not the program's: the
    # program of a sanitizer build carries its own.
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    return subprocess.run([PROGRAM, "--display=none", *args], input=keys, cwd=folder,
                          capture_output=True, timeout=120, env=env)


def program_curve(folder, mec_name, save_letter=b"Y"):
    """Has ZAN simulate the mechanism file as a user would (leave the mechanism
    screen, RUN, a key after the plot) and save the curve: Y a .sim, P a .prn file.
    Returns the bytes of the saved file."""
    done = run_program(folder, mec_name, b"ex\nRUN\n " + save_letter + b"N")
    assert done.returncode == 0, done.stdout.decode("utf-8", "replace")
    ext = ".sim" if save_letter == b"Y" else ".prn"
    return (folder / (pathlib.Path(mec_name).stem + ext)).read_bytes()


def sim_blocks(data):
    """The three binary blocks of a simulation file: NP currents, NP potentials and
    the time block, each as raw little-endian float32 bytes."""
    header_end = data.index(b"\r\nEND\r\n") + len(b"\r\nEND\r\n")
    assert data[header_end] == 0x1A
    header = data[:header_end].decode("cp437")
    np_line = next(line for line in header.split("\r\n") if line.startswith("NP  "))
    n = int(np_line[4:])
    body = data[header_end + 1:]
    return body[:4 * n], body[4 * n:8 * n], body[8 * n:]


def floats(raw):
    return list(struct.unpack("<%df" % (len(raw) // 4), raw))
