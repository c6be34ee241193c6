#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Measures how far the batch's values lie from the values of the decimal texts themselves.

batch_reference.csv computes from the texts read as binary doubles, which is what the program
works with. A user thinks of the decimal numbers typed. Reading a text rounds it (relative
error up to 1.1e-16), and a computation that subtracts nearly equal numbers magnifies that
rounding: a score close to its mean, r close to 1, equal z scores. This script draws a seeded
sample of decimal texts, with such rows on purpose, runs the program's --batch over it, and
compares with mpmath at 55 digits computed from the decimal texts read exactly (the z scores
and their difference as exact fractions of the texts, not of their doubles): z_x, z_y, t and p_one_tailed on every row, and the two limits on
every LIMIT_EVERY-th row (the non-central root search of make_batch_reference.py). Values below
the smallest normal double are left out, as in compare_batch_reference.py. Prints, per column,
the largest and the median relative error and the worst row, and how many rows with z scores
equal as decimals get a t other than 0.

    /usr/bin/python3 measure_decimal_texts.py build/src/gapscore/gapscore [ROWS] [SEED] [EVERY]
EVERY (default 7) sets LIMIT_EVERY; 0 leaves the limits out.
"""
import csv
import os
import random
import statistics
import subprocess
import sys
import tempfile
from fractions import Fraction

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_batch_reference as reference  # noqa: E402  (its non-central root search)

INPUTS = ['mean_x', 'sd_x', 'mean_y', 'sd_y', 'r', 'n', 'score_x', 'score_y']
LIMIT_EVERY = 7  # coprime to the five kinds of row, so the limits see every kind
CORRELATIONS = ['-0.5', '0', '0.3', '0.6', '0.75', '0.9', '0.95', '0.99', '0.999', '0.9999']
SIZES = [5, 10, 20, 30, 50, 100, 1000]


def sample(count, rng):
    for number in range(count):
        mean_x = '%.2f' % rng.uniform(10, 120)
        sd_x = '%.2f' % rng.uniform(1, 20)
        mean_y = '%.2f' % rng.uniform(10, 120)
        sd_y = '%.2f' % rng.uniform(1, 20)
        r = rng.choice(CORRELATIONS)
        n = str(rng.choice(SIZES))
        kind = number % 5
        if kind == 0:  # typical scores
            zx, zy = rng.uniform(-3, 3), rng.uniform(-3, 3)
        elif kind == 1:  # a score close to its mean
            zx, zy = rng.uniform(-1e-3, 1e-3), rng.uniform(-3, 3)
        elif kind == 2:  # z scores close to each other
            zx = rng.uniform(-3, 3)
            zy = zx + rng.uniform(-1e-3, 1e-3)
        elif kind == 3:  # both scores close to their means
            zx, zy = rng.uniform(-1e-3, 1e-3), rng.uniform(-1e-3, 1e-3)
        else:  # z scores equal as decimals: score = mean + sd z, exact in four decimals
            z = mp.mpf(rng.randint(-300, 300)) / 100
            yield [mean_x, sd_x, mean_y, sd_y, r, n,
                   '%.4f' % (mp.mpf(mean_x) + mp.mpf(sd_x) * z),
                   '%.4f' % (mp.mpf(mean_y) + mp.mpf(sd_y) * z)]
            continue
        score_x = '%.4f' % (float(mean_x) + float(sd_x) * zx)
        score_y = '%.4f' % (float(mean_y) + float(sd_y) * zy)
        yield [mean_x, sd_x, mean_y, sd_y, r, n, score_x, score_y]


def decimal_values(row, limits):
    # The z scores and their difference as exact fractions of the decimal texts; then mpmath.
    mx, sx, my, sy, r, n_text, x, y = (Fraction(text) for text in row)
    n = int(n_text)
    nu = n - 1
    zx_exact = (x - mx) / sx
    zy_exact = (y - my) / sy
    zx = mp.mpf(zx_exact.numerator) / zx_exact.denominator
    zy = mp.mpf(zy_exact.numerator) / zy_exact.denominator
    D_exact = abs(zx_exact - zy_exact)
    D = mp.mpf(D_exact.numerator) / D_exact.denominator
    k = mp.sqrt(mp.mpf((2 - 2 * r).numerator) / (2 - 2 * r).denominator)
    t = -D / (mp.sqrt(mp.mpf(n + 1) / n) * k)
    p1 = mp.betainc(mp.mpf(nu) / 2, mp.mpf(1) / 2, 0, nu / (nu + t * t), regularized=True) / 2
    values = {'z_x': zx, 'z_y': zy, 't': t, 'p_one_tailed': p1}
    if limits and D != 0:
        c = -mp.sqrt(n) * D / k
        rn = mp.sqrt(n)
        values['lower_95'] = 100 * mp.ncdf(reference.root(c, nu, mp.mpf('0.975')) / rn)
        values['upper_95'] = 100 * mp.ncdf(reference.root(c, nu, mp.mpf('0.025')) / rn)
    return values


def main():
    program = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 26
    every = int(sys.argv[4]) if len(sys.argv) > 4 else LIMIT_EVERY
    rows = list(sample(count, random.Random(seed)))
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, 'in.csv')
        with open(path, 'w') as f:
            f.write(','.join(INPUTS) + '\n')
            f.writelines(','.join(row) + '\n' for row in rows)
        out = subprocess.run([program, '--batch', path], capture_output=True, text=True,
                             env=dict(os.environ, LC_ALL='C')).stdout
    results = list(csv.DictReader(out.splitlines()))
    errors = {}
    equal_rows, equal_nonzero, equal_largest = 0, 0, 0.0
    for number, (row, result) in enumerate(zip(rows, results)):
        mp.mp.dps = 55  # as make_batch_reference.py's root search expects
        truth = decimal_values(row, every > 0 and number % every == 0)
        if truth['t'] == 0:
            equal_rows += 1
            if float(result['t']) != 0:
                equal_nonzero += 1
                equal_largest = max(equal_largest, abs(float(result['t'])))
        for column, value in truth.items():
            if result[column] == '' or abs(value) < mp.mpf(2) ** -1022:
                continue
            error = float(abs(mp.mpf(result[column]) - value) / abs(value))
            errors.setdefault(column, []).append((error, row))
    print('%d rows of decimal texts (seed %d); limits on every %dth row' % (len(results), seed,
                                                                           every))
    print('%-14s %6s %10s %10s  %s' % ('column', 'rows', 'max', 'median', 'worst row'))
    for column in ['z_x', 'z_y', 't', 'p_one_tailed', 'lower_95', 'upper_95']:
        found = errors.get(column, [])
        if not found:
            continue
        worst = max(found)
        print('%-14s %6d %10.2g %10.2g  %s' % (column, len(found), worst[0],
                                               statistics.median(e for e, _ in found),
                                               ','.join(worst[1])))
    print('equal z scores as decimals: %d rows, t != 0 on %d (largest |t| %.2g)'
          % (equal_rows, equal_nonzero, equal_largest))


if __name__ == '__main__':
    main()
