# SPDX-License-Identifier: GPL-3.0-or-later
"""The program to compare with (GAPSCORE_PROGRAM) and the seeded sample of inputs."""
import os
import random

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCE = os.path.join(HERE, "..", "..", "tests", "Batch", "batch_reference.csv")


@pytest.fixture(scope="session")
def program():
    path = os.environ.get("GAPSCORE_PROGRAM")
    if not path:
        pytest.skip("GAPSCORE_PROGRAM names no gapscore program to compare with")
    return path


def number_text(value, places):
    return f"{value:.{places}f}"


def seeded_sample(count=2000, seed=20261217):
    """Rows of eight field texts: ordinary cases of every size, the far tails, and every kind of
    refusal and failure, as a clinician's or a spreadsheet's texts would come."""
    rng = random.Random(seed)
    rows = []
    for i in range(count):
        mean_x, mean_y = rng.uniform(-50, 150), rng.uniform(-50, 150)
        sd_x, sd_y = rng.uniform(0.5, 30), rng.uniform(0.5, 30)
        r = rng.choice([rng.uniform(-0.99, 0.99), 0.9999, -0.9999, 0, 0.5])
        # Samples of millions are few: the report's t test takes n/2 steps for each.
        n = rng.choice([3, 4, 5, 10, 30, 100, 1000, 10**4, 10**5, rng.randint(3, 500)])
        if i % 400 == 7:
            n = 10**7
        spread = rng.choice([0.5, 2, 5, 30])
        score_x = mean_x + rng.gauss(0, spread) * sd_x
        score_y = mean_y + rng.gauss(0, spread) * sd_y
        texts = [number_text(mean_x, rng.choice([0, 2, 4])), number_text(sd_x, 2),
                 number_text(mean_y, rng.choice([0, 2, 4])), number_text(sd_y, 2),
                 number_text(r, 4), str(n), number_text(score_x, rng.choice([0, 1, 3])),
                 number_text(score_y, rng.choice([0, 1, 3]))]
        kind = i % 40
        if kind == 1:
            texts[rng.choice([1, 3])] = rng.choice(["0", "-2.5"])
        elif kind == 2:
            texts[4] = rng.choice(["1", "-1", "1.5"])
        elif kind == 3:
            texts[5] = rng.choice(["2", "0", "10.5"])
        elif kind == 4:
            texts[rng.randrange(8)] = rng.choice(["", "abc", "1.2.3", "--3", " 7 "])
        elif kind == 5:
            texts[rng.choice([0, 6])] = "9" * 400
        elif kind == 6:
            texts[5] = "3000000000"
        rows.append(texts)
    return rows


def reference_inputs(largest_sample=None):
    """The reference table's inputs; with largest_sample, only its rows with n up to that (the
    report's t test takes n/2 steps, a minute at n = 2147483647)."""
    with open(REFERENCE) as f:
        lines = [line for line in f if not line.startswith("#")]
    rows = [line.strip().split(",")[:8] for line in lines[1:] if line.strip()]
    return [row for row in rows if largest_sample is None or int(row[5]) <= largest_sample]
