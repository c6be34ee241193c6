# SPDX-License-Identifier: GPL-3.0-or-later
"""The package against the program: the worked example, the reference table within the batch's
bounds, the batch's columns and the report's text on a seeded sample (bit for bit, byte for byte),
the refusals, and vectorised against one by one."""
import concurrent.futures
import csv
import io
import math
import os
import struct
import subprocess
import tempfile

import mpmath
import numpy as np
import pandas as pd
import pytest

import gapscore
from conftest import HERE, REFERENCE, reference_inputs, seeded_sample

WORKED_EXAMPLE = (100, 15, 100, 15, 0.6, 30, 80, 104)
WORKED_EXAMPLE_REPORT = os.path.join(HERE, "..", "..", "tests", "gapscore",
                                     "worked_example_report.txt")


def bits(value):
    return struct.pack("<d", value)


def run_batch(program, rows):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "in.csv")
        with open(path, "w", newline="") as f:
            writer = csv.writer(f)
            writer.writerow(gapscore.INPUT_COLUMNS)
            writer.writerows(rows)
        done = subprocess.run([program, "--batch", path, "--threads", "2"], capture_output=True,
                              env=dict(os.environ, LC_ALL="C"), check=False)
    assert done.returncode in (0, 3), done.stderr
    return list(csv.DictReader(io.StringIO(done.stdout.decode())))


def test_worked_example_gives_the_printed_report():
    analysis = gapscore.analyse(*WORKED_EXAMPLE)
    with open(WORKED_EXAMPLE_REPORT) as f:
        assert analysis.report() == f.read()
    # The figures the report prints, from the batch's columns.
    assert [f"{v:.3f}" for v in (analysis.z_x, analysis.z_y, analysis.t)] == \
        ["-1.333", "0.267", "-1.760"]
    assert [f"{v:.4f}" for v in (analysis.p_one_tailed, analysis.p_two_tailed)] == \
        ["0.0445", "0.0890"]
    assert [f"{v:.3f}" for v in (analysis.percent_more_extreme, analysis.lower_95,
                                 analysis.upper_95)] == ["4.450", "0.904", "11.479"]
    assert analysis.warning == ""


def test_reference_table_within_the_batch_bounds():
    # batch_reference.csv: mpmath at 55 digits. Bounds: z and t 4.5e-16 relative, probabilities
    # 1e-12, limits 1e-12 (1e-8 where |c| reaches 10,000); below the smallest normal, absolute.
    table = pd.read_csv(REFERENCE, comment="#", dtype=str)
    results = gapscore.analyse_frame(table[list(gapscore.INPUT_COLUMNS)], threads=2)
    assert (results["error"] == "").all()
    for (_, reference), (_, got) in zip(table.iterrows(), results.iterrows()):
        z_x, z_y = mpmath.mpf(reference["z_x"]), mpmath.mpf(reference["z_y"])
        c = (mpmath.sqrt(mpmath.mpf(reference["n"])) * abs(z_x - z_y)
             / mpmath.sqrt(2 - 2 * mpmath.mpf(reference["r"])))
        for index, column in enumerate(gapscore.RESULT_COLUMNS):
            expected = mpmath.mpf(reference[column])
            bound = 4.5e-16 if index < 3 else (1e-8 if index >= 6 and c >= 10000 else 1e-12)
            if abs(expected) < 2.0 ** -1022:
                assert abs(got[column] - expected) <= 2.0 ** -1022
            else:
                assert abs(got[column] / expected - 1) <= bound, (list(reference[:8]), column)


@pytest.mark.parametrize("rows", [seeded_sample(), reference_inputs()],
                         ids=["seeded sample", "reference table"])
def test_columns_are_the_batch_columns_bit_for_bit(program, rows):
    assert len(rows) >= 200
    batch = run_batch(program, rows)
    frame = pd.DataFrame(rows, columns=gapscore.INPUT_COLUMNS)
    ours = gapscore.analyse_frame(frame, threads=3)
    assert len(batch) == len(ours)
    for (_, got), expected in zip(ours.iterrows(), batch):
        assert got["error"] == expected["error"], list(got[:8])
        for column in gapscore.RESULT_COLUMNS:
            if expected[column] == "":
                assert math.isnan(got[column])
            else:
                assert bits(got[column]) == bits(float(expected[column])), (list(got[:8]), column)


def report_of(program, texts):
    done = subprocess.run([program, "--report", *texts], capture_output=True,
                          env=dict(os.environ, LC_ALL="C"), check=False)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def one_line(text):
    return "; ".join(line for line in text.splitlines() if line)


@pytest.mark.parametrize("rows", [seeded_sample(), reference_inputs(largest_sample=10**7)],
                         ids=["seeded sample", "reference table up to n = 10^7"])
def test_report_is_the_program_report_byte_for_byte(program, rows):
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        printed = list(pool.map(lambda texts: report_of(program, texts), rows))
    kinds = set()
    for texts, (status, stdout, stderr) in zip(rows, printed):
        try:
            text = gapscore.report(*texts)
            outcome = (0, text)
        except gapscore.FieldRefusedError as error:
            outcome = (2, str(error))
        except gapscore.AnalysisError as error:
            outcome = (1, str(error))
        kinds.add(outcome[0])
        assert outcome[0] == status, (texts, stderr)
        if status == 0:
            assert outcome[1] == stdout, texts
        else:
            assert outcome[1] == one_line(stderr), texts
    if rows == seeded_sample():
        assert kinds == {0, 1, 2}


REFUSALS = [
    # (inputs, the refused field, the exception class, a part of the program's message)
    ((100, -15, 100, 15, 0.6, 30, 80, 104), "sd_x", gapscore.FieldRefusedError,
     "Standard deviations must have a positive value."),
    ((100, 15, 100, 0, 0.6, 30, 80, 104), "sd_y", gapscore.FieldRefusedError,
     "Standard deviations must have a positive value."),
    ((100, 15, 100, 15, 1.0, 30, 80, 104), "r", gapscore.FieldRefusedError,
     "The correlation must lie between"),
    ((100, 15, 100, 15, 0.6, 2, 80, 104), "n", gapscore.FieldRefusedError,
     "integer greater than 2"),
    ((100, 15, 100, 15, 0.6, 30.5, 80, 104), "n", gapscore.FieldRefusedError,
     "integer greater than 2"),
    ((100, 15, 100, 15, 0.6, 30, float("nan"), 104), "score_x", gapscore.FieldRefusedError,
     "INPUT ERROR"),
    ((100, 15, 100, 15, 0.6, 30, 80, None), "score_y", gapscore.FieldRefusedError,
     "INPUT ERROR"),
    ((100, 15, "1,5", 15, 0.6, 30, 80, 104), "mean_y", gapscore.FieldRefusedError,
     "Enter numeric data only."),
    ((100, 15, 100, 15, 0.6, 30, float("inf"), 104), "score_x", gapscore.FieldRefusedError,
     "Enter numeric data only."),
    (("9" * 400, 15, 100, 15, 0.6, 30, 80, 104), None, gapscore.AnalysisError,
     "The confidence limits cannot be computed for these values: a value lies beyond"),
    ((100, 15, 100, 15, 0.6, 3000000000, 80, 104), None, gapscore.AnalysisError,
     "the sample size is larger than 2147483647"),
]


@pytest.mark.parametrize("inputs, field, kind, message", REFUSALS)
def test_each_refusal_raises_its_kind_and_fills_the_error_column(inputs, field, kind, message):
    with pytest.raises(kind, match=None) as raised:
        gapscore.analyse(*inputs)
    assert message in str(raised.value)
    assert getattr(raised.value, "field", None) == field
    with pytest.raises(kind) as from_report:
        gapscore.report(*inputs)
    assert str(from_report.value) == str(raised.value)
    row = gapscore.analyse_arrays(*[[v] for v in inputs])
    assert row["error"][0] == str(raised.value)
    assert row[list(gapscore.RESULT_COLUMNS)].isna().all(axis=None)


def test_report_refuses_beyond_its_bound_where_the_columns_go_on():
    # |delta| beyond 32768: the report's own procedure refuses, the batch's columns do not.
    analysis = gapscore.analyse(0, 1, 0, 1, 0, 1000000, 0, 50)
    assert analysis.lower_95 < analysis.upper_95
    with pytest.raises(gapscore.AnalysisError, match="cannot be computed"):
        analysis.report()


def test_vectorised_equals_one_by_one_whatever_the_threads():
    rng = np.random.default_rng(7)
    rows = 500
    score_x = np.round(rng.normal(100, 20, rows), 2)
    score_y = np.round(rng.normal(100, 20, rows), 2)
    score_y[[3, 77]] = np.nan
    r = rng.choice([-0.5, 0.3, 0.6, 0.95], rows)
    n = rng.choice([5, 30, 1000], rows)
    frames = [gapscore.analyse_arrays(100, 15, 98.5, 12, r, n, score_x, score_y, threads=t)
              for t in (1, 4)]
    pd.testing.assert_frame_equal(frames[0], frames[1])
    for i in range(rows):
        got = frames[0].iloc[i]
        try:
            one = gapscore.analyse(100, 15, 98.5, 12, r[i], n[i], score_x[i], score_y[i])
        except gapscore.FieldRefusedError as error:
            assert got["error"] == str(error)
            continue
        assert got["error"] == one.warning
        for column in gapscore.RESULT_COLUMNS:
            assert bits(got[column]) == bits(getattr(one, column))
    # A frame with its own columns and --controls keeps them, in front, on its index.
    patients = pd.DataFrame({"ID": ["a", "b"], " Score_X ": [80, 70], "score_y": [104, 100]},
                            index=[10, 20])
    out = gapscore.analyse_frame(patients, controls=[100, 15, 100, 15, 0.6, 30])
    assert list(out.columns[:3]) == ["ID", " Score_X ", "score_y"]
    assert list(out.index) == [10, 20]
    assert bits(out.loc[10, "t"]) == bits(gapscore.analyse(*WORKED_EXAMPLE).t)


def test_fast_ways_equal_the_general_ones_bit_for_bit():
    # analyse() by position against the general entry; numeric arrays (read without Python
    # objects) against the same values as Python objects. Refusals included.
    rng = np.random.default_rng(11)
    rows = 2000
    inputs = [np.round(rng.normal(100, 10, rows), 1), np.round(rng.uniform(-1, 20, rows), 2),
              np.round(rng.normal(100, 10, rows), 1), np.full(rows, 15.0),
              np.round(rng.uniform(-1.1, 1.1, rows), 2), rng.choice([-3, 2, 3, 30, 10**6], rows),
              np.round(rng.normal(100, 25, rows), 3), np.round(rng.normal(100, 25, rows), 3)]
    inputs[7][::97] = np.nan
    fast = gapscore._core.analyse_columns(inputs, 2)
    general = gapscore._core.analyse_columns([c.astype(object) for c in inputs], 1)
    assert fast[0].tobytes() == general[0].tobytes()
    assert fast[1] == general[1]
    for i in range(0, rows, 7):
        values = [c[i].item() for c in inputs]
        outcomes = []
        for entry in (gapscore.analyse, gapscore._core._analyse_general):
            try:
                a = entry(*values)
                outcomes.append((a.warning, [bits(getattr(a, c)) for c in gapscore.RESULT_COLUMNS]))
            except gapscore.GapscoreError as error:
                outcomes.append((type(error), str(error), getattr(error, "field", None)))
        assert outcomes[0] == outcomes[1]
        assert outcomes[0][0] == fast[1][i] or outcomes[0][1] == fast[1][i]
