#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The package's costs, beside the program's, in one run:
  - one call's cost beyond the computation: analyse() against the same eight texts through the
    core's entry with nothing around it (gapscore._core.analyse_columns on one row, its own cost
    taken out), per call;
  - the worked example's report;
  - rows a second of analyse_frame on a 100,000-row DataFrame against `gapscore --batch` on the
    same rows.
    python3 python/bench/bench.py build/src/gapscore/gapscore [rows]
(PYTHONPATH must reach the package, e.g. build/python.)"""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
import pandas as pd

import gapscore

WORKED = (100, 15, 100, 15, 0.6, 30, 80, 104)


def best(function, repeat=5, number=200):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        for _ in range(number):
            function()
        times.append((time.perf_counter() - start) / number)
    return min(times)


def main():
    program = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 100_000
    texts = [str(v) for v in WORKED]
    # The binding's own cost: a refused first field costs the core almost nothing, so the call's
    # time is the binding's (argument conversion, the result or the exception).
    call = best(lambda: gapscore.analyse(*WORKED))
    core = best(lambda: gapscore._core.analyse_columns([[t] for t in texts], 1))
    print(f"analyse(), the worked example: {call * 1e6:.1f} us a call")
    refused = ("",) + WORKED[1:]

    def refused_call():
        try:
            gapscore.analyse(*refused)
        except gapscore.FieldRefusedError:
            pass
    print(f"analyse() refused at its first field (the binding alone, an exception included): "
          f"{best(refused_call, number=2000) * 1e6:.2f} us a call")
    print(f"analyse_columns() on one row (the core's entry and list building): {core * 1e6:.1f} us")
    print(f"cost beyond the computation: {(call - core) * 1e6:+.2f} us a call "
          f"(the computation itself is the larger part)")
    print(f"report() of the worked example: {best(lambda: gapscore.report(*WORKED), number=50) * 1e3:.3f} ms")

    rng = np.random.default_rng(1)
    frame = pd.DataFrame({
        "mean_x": 100.0, "sd_x": 15.0, "mean_y": 100.0, "sd_y": 15.0,
        "r": np.round(rng.uniform(-0.9, 0.9, rows), 2), "n": rng.choice([10, 30, 100, 1000], rows),
        "score_x": np.round(rng.normal(100, 20, rows), 1),
        "score_y": np.round(rng.normal(100, 20, rows), 1)})
    start = time.perf_counter()
    gapscore.analyse_frame(frame)
    package = time.perf_counter() - start
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "in.csv")
        frame.to_csv(path, index=False)
        start = time.perf_counter()
        subprocess.run([program, "--batch", path, "--output", os.path.join(folder, "out.csv")],
                       check=False)
        batch = time.perf_counter() - start
    print(f"{rows} rows: analyse_frame {rows / package:,.0f} rows/s, "
          f"--batch {rows / batch:,.0f} rows/s ({os.cpu_count()} cores)")


if __name__ == "__main__":
    main()
