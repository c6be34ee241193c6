# SPDX-License-Identifier: GPL-3.0-or-later
"""gapscore: is the gap between a patient's scores on two tests unusual?

The patient's two scores are compared with a control sample given by its summary figures (the two
means and standard deviations, the correlation between the tests and the number of controls): z
scores, a significance test of the discrepancy (t with its one- and two-tailed probabilities), the
estimated percentage of the population with a more extreme discrepancy, and 95% confidence limits
on that percentage. The numbers are those of ``gapscore --batch``, bit for bit, from the same C++
core; the report text is that of ``gapscore --report``.

Functions
---------
analyse(mean_x, sd_x, mean_y, sd_y, r, n, score_x, score_y) -> Analysis
    One patient: the eight batch columns as attributes; ``.report()`` the report in words.
report(mean_x, sd_x, mean_y, sd_y, r, n, score_x, score_y) -> str
    The report in words, as ``gapscore --report`` prints it.
analyse_arrays(mean_x, ..., score_y, threads=None) -> pandas.DataFrame
    Many patients from array-likes (NumPy broadcasting): the batch's columns and "error".
analyse_frame(frame, controls=None, threads=None) -> pandas.DataFrame
    A DataFrame with the batch's input columns, as ``gapscore --batch`` reads a CSV file.

Each input is a number or a text typed as in the worksheet (digits, "-" and "." only); a number
becomes the shortest decimal text that reads back as the same double ("0.6", "100"). A missing
value (None, NaN) is an empty field. A refused field raises FieldRefusedError, an analysis that
cannot be computed AnalysisError, each with the program's message; the vectorised calls put these
messages in the "error" column instead, as the batch does.

Example (the worked example)
----------------------------
>>> import gapscore
>>> a = gapscore.analyse(100, 15, 100, 15, 0.6, 30, 80, 104)
>>> round(a.z_x, 3), round(a.t, 3), round(a.percent_more_extreme, 3)
(-1.333, -1.76, 4.45)
>>> print(a.report().splitlines()[-3])
 95% lower confidence limits on the percentage = 0.904%

Accuracy: against the inputs as binary doubles, z and t are within 4.5e-16 relative, the
probabilities within 1e-12 and the limits within 1e-12 (1e-8 where |c| reaches 10,000), as the
batch's reference table (mpmath, 55 digits) shows.
"""
from __future__ import annotations

import os
from typing import Any, Iterable, Mapping, Optional, Sequence

from . import _core
from ._core import Analysis, analyse, report
from ._errors import AnalysisError, FieldRefusedError, GapscoreError, ReportWarning

__all__ = [
    "Analysis", "AnalysisError", "FieldRefusedError", "GapscoreError", "ReportWarning",
    "INPUT_COLUMNS", "RESULT_COLUMNS", "analyse", "analyse_arrays", "analyse_frame", "report",
]

_core._set_error_classes(FieldRefusedError, AnalysisError, ReportWarning)

#: The batch's eight input columns, in worksheet order.
INPUT_COLUMNS = ("mean_x", "sd_x", "mean_y", "sd_y", "r", "n", "score_x", "score_y")
#: The batch's eight result columns; "error" follows them.
RESULT_COLUMNS = ("z_x", "z_y", "t", "p_one_tailed", "p_two_tailed", "percent_more_extreme",
                  "lower_95", "upper_95")

# Below this many rows one thread does the work: starting threads would cost more.
_ROWS_PER_THREAD = 64

def _threads(threads: Optional[int], rows: int) -> int:
    if threads is not None:
        if int(threads) < 1:
            raise ValueError("threads must be at least 1")
        return int(threads)
    return max(1, min(os.cpu_count() or 1, rows // _ROWS_PER_THREAD))


def _column(values: Any) -> Any:
    """A 1-D column for the core: floats as float64, whole numbers that fit as int64 (both read
    without a Python object per value), anything else as objects."""
    import numpy as np

    array = np.asarray(values)
    if array.dtype == np.float64:
        return np.ascontiguousarray(array)
    if array.dtype.kind == "f":
        return np.ascontiguousarray(array, dtype=np.float64)
    if array.dtype.kind == "i" or (array.dtype.kind == "u" and array.dtype.itemsize < 8):
        return np.ascontiguousarray(array, dtype=np.int64)
    return array.astype(object)


def _results_frame(columns: Sequence[Any], threads: Optional[int], index: Any = None):
    import numpy as np
    import pandas as pd

    rows = len(columns[0])
    values, errors, _ = _core.analyse_columns([_column(c) for c in columns],
                                              _threads(threads, rows))
    frame = pd.DataFrame(values, columns=list(RESULT_COLUMNS), index=index)
    frame["error"] = np.array(errors, dtype=object)
    return frame


def analyse_arrays(mean_x: Any, sd_x: Any, mean_y: Any, sd_y: Any, r: Any, n: Any,
                   score_x: Any, score_y: Any, *, threads: Optional[int] = None):
    """Many analyses at once from array-likes, broadcast together as NumPy broadcasts them.

    Returns a pandas DataFrame with the eight inputs (as given), the eight result columns
    (NaN where a row has no result) and "error": the batch's error column, the reason a row was
    refused or failed, or a warning met on the way ("" when none). A missing value (NaN, None)
    is an empty field, refused as the worksheet refuses it. The work runs without the GIL, on
    ``threads`` threads (by default the machine's cores, one per 64 rows at most).

    >>> frame = analyse_arrays(100, 15, 100, 15, 0.6, 30, [80, 90], [104, float("nan")])
    >>> list(frame["error"].str[:11])
    ['', 'INPUT ERROR']
    """
    import numpy as np
    import pandas as pd

    arrays = np.broadcast_arrays(*[np.asarray(v) if not isinstance(v, str) else
                                   np.asarray(v, dtype=object)
                                   for v in (mean_x, sd_x, mean_y, sd_y, r, n, score_x, score_y)])
    columns = [a.reshape(-1) for a in arrays]
    frame = pd.DataFrame({name: column for name, column in zip(INPUT_COLUMNS, columns)})
    results = _results_frame(columns, threads, index=frame.index)
    return pd.concat([frame, results], axis=1)


def _normalised(name: Any) -> str:
    return str(name).strip().lower()


def analyse_frame(frame: Any, controls: Optional[Mapping[str, Any] | Iterable[Any]] = None, *,
                  threads: Optional[int] = None):
    """Every row of a DataFrame, as ``gapscore --batch`` analyses the rows of a CSV file.

    The columns are found by the batch's names, without regard to case and to blanks around them:
    all of mean_x, sd_x, mean_y, sd_y, r, n, score_x, score_y, or with ``controls`` (the six
    control values, a sequence in that order or a mapping by name) only score_x and score_y.
    Returns the frame's own columns, then the eight result columns and "error", on the frame's
    index. Cells may hold numbers or texts (``pd.read_csv(path, dtype=str)`` keeps the texts as
    the batch reads them); a missing cell is an empty field.

    >>> import pandas as pd
    >>> patients = pd.DataFrame({"score_x": [80, 70], "score_y": [104, 100]})
    >>> out = analyse_frame(patients, controls=[100, 15, 100, 15, 0.6, 30])
    >>> out["t"].round(3).tolist()[0]
    -1.76
    """
    import pandas as pd

    by_name = {}
    for column in frame.columns:
        key = _normalised(column)
        if key in by_name:
            raise ValueError(f"the column {key!r} appears twice")
        if key in RESULT_COLUMNS or key == "error":
            raise ValueError(f"the column {column!r} has the name of a result column")
        by_name[key] = column
    import numpy as np

    wanted = INPUT_COLUMNS if controls is None else INPUT_COLUMNS[6:]
    missing = [name for name in wanted if name not in by_name]
    if missing:
        raise KeyError("the frame lacks the column(s) " + ", ".join(missing) +
                       "; it has " + ", ".join(str(c) for c in frame.columns))
    rows = len(frame)
    columns = []
    if controls is not None:
        if isinstance(controls, Mapping):
            values = [controls[name] for name in INPUT_COLUMNS[:6]]
        else:
            values = list(controls)
        if len(values) != 6:
            raise ValueError("controls takes six values: mean_x, sd_x, mean_y, sd_y, r, n")
        present = [name for name in INPUT_COLUMNS[:6] if name in by_name]
        if present:
            raise ValueError("controls meets the column(s) " + ", ".join(present))
        columns = [[value] * rows for value in values]
    for name in wanted:
        series = frame[by_name[name]]
        if series.dtype.kind == "f":
            columns.append(series.to_numpy(dtype="float64"))
        elif isinstance(series.dtype, np.dtype) and series.dtype.kind in "iu":
            columns.append(series.to_numpy())  # whole numbers without NA: _column reads them
        else:
            columns.append(series.astype(object).where(series.notna(), None).to_numpy())
    results = _results_frame(columns, threads, index=frame.index)
    return pd.concat([frame, results], axis=1)
