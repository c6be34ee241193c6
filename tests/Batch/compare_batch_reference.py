#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs a gapscore program's --batch over the inputs of batch_reference.csv and prints, per column,
the largest and the median relative error against the reference values (rows whose reference
value lies below the smallest normal double are left out of the relative errors). Then, where R
is installed, a second opinion on the reference roots: R's pt with ncp at each row's c and
reference non-centralities, against 0.975 and 0.025, by bands of |ncp| (R documents pt's
non-central algorithm as accurate only up to |ncp| = 37.62). With --report, also the printed
report (--report, its text) of every row with n up to 10,000,000 that it accepts: how many of its
printed numbers differ from the reference value correctly rounded to the printed places.

    python3 compare_batch_reference.py build/src/gapscore/gapscore [batch_reference.csv] [--report]
"""
import csv
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

import mpmath as mp

COLUMNS = ['z_x', 'z_y', 't', 'p_one_tailed', 'p_two_tailed', 'percent_more_extreme', 'lower_95',
           'upper_95']
mp.mp.dps = 40
SMALLEST_NORMAL = mp.mpf(2) ** -1022


def main():
    arguments = [a for a in sys.argv[1:] if a != '--report']
    program = arguments[0]
    table = arguments[1] if len(arguments) > 1 else os.path.join(os.path.dirname(__file__),
                                                                 'batch_reference.csv')
    with open(table) as f:
        rows = list(csv.DictReader(line for line in f if not line.startswith('#')))
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, 'in.csv')
        with open(path, 'w') as f:
            f.write('mean_x,sd_x,mean_y,sd_y,r,n,score_x,score_y\n')
            for row in rows:
                f.write(','.join(row[k] for k in ['mean_x', 'sd_x', 'mean_y', 'sd_y', 'r', 'n',
                                                  'score_x', 'score_y']) + '\n')
        out = subprocess.run([program, '--batch', path], capture_output=True, text=True,
                             env=dict(os.environ, LC_ALL='C')).stdout
    results = list(csv.DictReader(out.splitlines()))
    print('%-22s %10s %10s %8s %s' % ('column', 'max', 'median', 'missing', 'worst row'))
    for column in COLUMNS:
        errors, missing, worst = [], 0, None
        for number, (row, result) in enumerate(zip(rows, results)):
            truth = mp.mpf(row[column])
            if result[column] == '':
                missing += 1
                continue
            got = mp.mpf(result[column])
            if abs(truth) < SMALLEST_NORMAL:
                continue
            error = float(abs(got - truth) / abs(truth)) if truth != 0 else float(abs(got))
            errors.append(error)
            if worst is None or error > worst[0]:
                worst = (error, number)
        print('%-22s %10.2e %10.2e %8d %s' % (column, max(errors), statistics.median(errors),
                                             missing, worst[1] if worst else '-'))
    if shutil.which('Rscript'):
        r_second_opinion(table)
    if '--report' in sys.argv:
        report_digits(program, rows)


R_SCRIPT = r"""
x <- read.csv(commandArgs(TRUE)[1], comment.char = "#", colClasses = "character")
n <- as.numeric(x$n); c <- as.numeric(x$t) * sqrt(n + 1)
ncp <- c(as.numeric(x$delta_lower), as.numeric(x$delta_upper))
p <- rep(c(0.975, 0.025), each = nrow(x))
error <- abs(suppressWarnings(pt(c(c, c), c(n, n) - 1, ncp = ncp)) / p - 1)
low <- 0
for (high in c(10, 37.62, 1000, Inf)) {
  band <- abs(ncp) > low & abs(ncp) <= high
  cat(sprintf("R pt, %g < |ncp| <= %g: %3d roots, max %.2e, median %.2e\n", low, high,
              sum(band), max(error[band]), median(error[band])))
  low <- high
}
"""


def r_second_opinion(table):
    # c = t sqrt(n + 1) from the reference's t: -sqrt(n) D / k = t sqrt((n + 1)/n) sqrt(n)
    result = subprocess.run(['Rscript', '-e', R_SCRIPT, table], capture_output=True, text=True)
    print(result.stdout + result.stderr, end='')


# The report's lines and the reference column each prints, in the report's order.
REPORT_LINES = [('z score = ', 'z_x'), ('z score = ', 'z_y'), ('t = ', 't'),
                ('One-tailed probability = ', 'p_one_tailed'),
                ('Two-tailed probability = ', 'p_two_tailed'),
                ('than the individual = ', 'percent_more_extreme'),
                ('lower confidence limits on the percentage = ', 'lower_95'),
                ('upper confidence limits on the percentage = ', 'upper_95')]


def report_digits(program, rows):
    printed, differ, refused, reported = 0, [], 0, 0
    for row in rows:
        if int(row['n']) > 10000000:
            continue
        inputs = [row[k] for k in ['mean_x', 'sd_x', 'mean_y', 'sd_y', 'r', 'n', 'score_x',
                                   'score_y']]
        result = subprocess.run([program, '--report'] + inputs, capture_output=True, text=True,
                                env=dict(os.environ, LC_ALL='C'))
        if result.returncode != 0:
            refused += 1
            continue
        reported += 1
        numbers, expected = [], list(REPORT_LINES)
        for line in result.stdout.splitlines():
            if expected and expected[0][0] in line:
                marker, column = expected.pop(0)
                text = re.match(r'\s*(-?[0-9.]+)', line.split(marker, 1)[1]).group(1)
                numbers.append((column, text))
        for column, text in numbers:
            places = len(text.split('.')[1]) if '.' in text else 0
            truth = mp.mpf(row[column])
            rounded = mp.nint(truth * 10 ** places) / 10 ** places
            printed += 1
            if abs(mp.mpf(text) - rounded) > mp.mpf(10) ** -(places + 3):
                differ.append('%s: printed %s, reference %s (%s)'
                              % (column, text, mp.nstr(truth, places + 4), ','.join(inputs)))
    print('report: %d printed numbers on %d rows (%d refused with the bound error or another '
          'message), %d differ from the correctly rounded reference'
          % (printed, reported, refused, len(differ)))
    for line in differ:
        print('  ' + line)


if __name__ == '__main__':
    main()
