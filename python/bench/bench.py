#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The package's costs, beside the program's, in one run. The machine may be busy, so each pair
of figures is measured in alternation, round after round, and the medians are printed:
  - one call's cost beyond the computation: analyse() of the worked example against the
    computation alone on the same eight texts (gapscore._core._compute_seconds, no Python
    around it), and analyse() refused at its first field (nearly no computation: the binding's
    own cost, the exception included); the general entry (_analyse_general, the straightforward
    way through pybind11) beside them for comparison;
  - the worked example's report;
  - rows a second of analyse_frame on a 100,000-row DataFrame against `gapscore --batch` on the
    same rows (a CSV file of them; the program's start, reading and writing included, as a user
    runs it).
    python3 python/bench/bench.py build/src/gapscore/gapscore [rows] [rounds]
(PYTHONPATH must reach the package, e.g. build/python.)"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
import pandas as pd

import gapscore
from gapscore import _core

WORKED = (100, 15, 100, 15, 0.6, 30, 80, 104)
REFUSED = ("",) + WORKED[1:]


def per_call(function, number):
    start = time.perf_counter()
    for _ in range(number):
        function()
    return (time.perf_counter() - start) / number


def refused(entry):
    def call():
        try:
            entry(*REFUSED)
        except gapscore.FieldRefusedError:
            pass
    return call


def main():
    program = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 100_000
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    texts = [_core.field_text(v) for v in WORKED]

    refused_texts = [""] + texts[1:]
    figures = {key: [] for key in ("call", "general", "compute", "refused", "refused_general",
                                   "compute_refused", "report")}
    for _ in range(21):
        figures["compute"].append(_core._compute_seconds(texts, 200))
        figures["compute_refused"].append(_core._compute_seconds(refused_texts, 2000))
        figures["call"].append(per_call(lambda: gapscore.analyse(*WORKED), 200))
        figures["general"].append(per_call(lambda: _core._analyse_general(*WORKED), 200))
        figures["refused"].append(per_call(refused(gapscore.analyse), 2000))
        figures["refused_general"].append(per_call(refused(_core._analyse_general), 2000))
        figures["report"].append(per_call(lambda: gapscore.report(*WORKED), 20))
    median = {key: statistics.median(values) for key, values in figures.items()}
    beyond = statistics.median(c - k for c, k in zip(figures["call"], figures["compute"]))
    beyond_general = statistics.median(
        c - k for c, k in zip(figures["general"], figures["compute"]))
    print("medians of 21 rounds, each figure in turn:")
    print(f"  computation alone (ComputeColumns), worked example: {median['compute'] * 1e6:.2f} us")
    print(f"  analyse(), worked example: {median['call'] * 1e6:.2f} us a call, "
          f"{beyond * 1e6:+.2f} us beyond the computation "
          f"(general entry: {median['general'] * 1e6:.2f} us, {beyond_general * 1e6:+.2f} us)")
    own = statistics.median(c - k for c, k in zip(figures["refused"], figures["compute_refused"]))
    own_general = statistics.median(
        c - k for c, k in zip(figures["refused_general"], figures["compute_refused"]))
    print(f"  analyse() refused at its first field: {median['refused'] * 1e6:.2f} us a call, "
          f"the core's refusal {median['compute_refused'] * 1e6:.2f} us, so the binding's own "
          f"cost {own * 1e6:.2f} us (general entry: {own_general * 1e6:.2f} us)")
    print(f"  report(), worked example: {median['report'] * 1e3:.3f} ms")

    rng = np.random.default_rng(1)
    frame = pd.DataFrame({
        "mean_x": 100.0, "sd_x": 15.0, "mean_y": 100.0, "sd_y": 15.0,
        "r": np.round(rng.uniform(-0.9, 0.9, rows), 2), "n": rng.choice([10, 30, 100, 1000], rows),
        "score_x": np.round(rng.normal(100, 20, rows), 1),
        "score_y": np.round(rng.normal(100, 20, rows), 1)})
    package, batch = [], []
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "in.csv")
        frame.to_csv(path, index=False)
        for _ in range(rounds):
            start = time.perf_counter()
            gapscore.analyse_frame(frame)
            package.append(time.perf_counter() - start)
            start = time.perf_counter()
            subprocess.run([program, "--batch", path, "--output", os.path.join(folder, "out.csv")],
                           check=False)
            batch.append(time.perf_counter() - start)
    print(f"{rows} rows, medians of {rounds} alternating rounds ({os.cpu_count()} cores): "
          f"analyse_frame {rows / statistics.median(package):,.0f} rows/s, "
          f"--batch {rows / statistics.median(batch):,.0f} rows/s "
          f"(ratio {statistics.median(batch) / statistics.median(package):.3f})")


if __name__ == "__main__":
    main()
