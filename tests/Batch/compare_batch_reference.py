#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs a gapscore program's --batch over the inputs of batch_reference.csv and prints, per column,
the largest and the median relative error against the reference values (rows whose reference
value lies below the smallest normal double are left out of the relative errors).

    python3 compare_batch_reference.py build/src/gapscore/gapscore [batch_reference.csv]
"""
import csv
import os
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
    program = sys.argv[1]
    table = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__),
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


if __name__ == '__main__':
    main()
