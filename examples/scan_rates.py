# %% [markdown]
# # A scan-rate series with ZAN from Python
#
# Run it with the interpreter the module was built for and the module on the path,
# from the repository root:
#
#     PYTHONPATH=build/python python3 examples/scan_rates.py
#
# or open it as a notebook (the "# %%" lines are its cells). It simulates a
# quasi-reversible reduction at six scan rates on all cores, shows the peaks against
# the square root of the scan rate, plots the series when matplotlib is installed,
# and fits E and Ke back from three noisy "measurements".

# %%
import pathlib

import numpy as np

import zan

here = pathlib.Path(__file__).resolve().parent
m = zan.read_mechanism(str(here / "quasi.mec"))  # A + e- <=> B, E -0.5 V, Ke 0.01 cm/s
print(m)

# %% [markdown]
# ## The series: one simulation per scan rate, on worker threads

# %%
rates = [0.02, 0.05, 0.1, 0.2, 0.5, 1.0]  # V/s
series = zan.grid(m, {"SR": rates})
print(f"{len(series)} runs on {series.threads} threads")
print("  SR (V/s)   ipc (uA)   ipc/sqrt(v)   Epc (V)   Epa (V)   dEp (mV)")
for k, v in enumerate(rates):
    c = series.curves[k]
    turn = int(np.argmin(c.E))  # the vertex
    pc = int(np.argmax(c.i[:turn + 1]))
    pa = turn + int(np.argmin(c.i[turn:]))
    ipc = float(c.i[pc])
    print(f"  {v:8.3f} {ipc * 1e6:10.3f} {ipc / np.sqrt(v) * 1e6:13.4f} {c.E[pc]:9.3f} {c.E[pa]:9.3f}"
          f" {(c.E[pa] - c.E[pc]) * 1000:10.0f}")
# A quasi-reversible couple: the peaks grow a little slower than sqrt(v) and move
# apart as the scan gets faster.

# %% [markdown]
# ## The voltammograms (when matplotlib is there)

# %%
try:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
except ImportError:
    plt = None
    print("matplotlib is not installed: no plot")
if plt is not None:
    fig, ax = plt.subplots()
    for k, v in enumerate(rates):
        ax.plot(series.E[k], series.i[k] * 1e6, label=f"{v:g} V/s")
    ax.invert_xaxis()  # ZAN plots the potential falling to the right
    ax.set_xlabel("E (V)")
    ax.set_ylabel("i (uA), reduction positive")
    ax.legend()
    fig.savefig("scan_rates.png", dpi=120)
    print("plotted: scan_rates.png")

# %% [markdown]
# ## Fitting E and Ke back
#
# Three of the curves, with 1 % noise, stand for measurements. One fit of all three at
# once (the global fit) starts from E -0.47 V and Ke 0.05 cm/s.

# %%
rng = np.random.default_rng(7)
measured = []
for k in [1, 3, 5]:
    c = series.curves[k]
    noise = rng.normal(0.0, 0.01 * float(np.abs(c.i).max()), len(c))
    measured.append(c.with_current(c.i + noise))
result = zan.fit(m, measured, {"E1": -0.47, "Ke1": 0.05})
print(result.ending, f"after {result.simulations} simulations")
print(f"E  = {result.values['E1']:.4f} V       (simulated with -0.5000)")
print(f"Ke = {result.values['Ke1']:.5f} cm/s  (simulated with 0.01000)")
for v, c in zip([rates[1], rates[3], rates[5]], result.curves):
    print(f"  {v:g} V/s: 1 - r = {c['error']:.2e}")
