#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes math-reference.json: reference values of exp, expm1, log, log1p, pow, lgamma, erfc
and erf at 40 significant digits, computed with mpmath at 300 bits. Every argument is a dyadic
fraction written out exactly, so that it is the same number in every binary format."""
import json
import math
import random
from fractions import Fraction

import mpmath

mpmath.mp.prec = 300


def exact_text(value):
    """The exact decimal text of a dyadic fraction."""
    f = Fraction(value)
    sign = '-' if f < 0 else ''
    f = abs(f)
    whole, rest = divmod(f.numerator, f.denominator)
    digits = ''
    while rest:
        rest *= 10
        digit, rest = divmod(rest, f.denominator)
        digits += str(digit)
    return sign + str(whole) + ('.' + digits if digits else '')


def dyadic(random_source, low, high, bits=40):
    """A random number in [low, high) with a short dyadic expansion."""
    value = low + random_source.random() * (high - low)
    mantissa, exponent = math.frexp(value)
    return math.ldexp(round(mantissa * 2 ** bits), exponent - bits)


def main():
    rng = random.Random(16)
    functions = {
        'exp': (0, lambda x, y: mpmath.exp(x)),
        'expm1': (1, lambda x, y: mpmath.expm1(x)),
        'log': (2, lambda x, y: mpmath.log(x)),
        'log1p': (3, lambda x, y: mpmath.log1p(x)),
        'pow': (4, lambda x, y: mpmath.power(x, y)),
        'lgamma': (5, lambda x, y: mpmath.loggamma(x) if x > 0 else mpmath.log(abs(mpmath.gamma(x)))),
        'erfc': (6, lambda x, y: mpmath.erfc(x)),
        'erf': (7, lambda x, y: mpmath.erf(x)),
    }
    ranges = {
        'exp': [(-11000, 11000), (-50, 50), (-1, 1), (-1e-6, 1e-6)],
        'expm1': [(-1, 1), (-1e-8, 1e-8), (-40, 40)],
        'log': [(1e-300, 1e-200), (0.5, 2), (1, 1e6), (1e200, 1e300)],
        'log1p': [(-0.9, 1), (-1e-9, 1e-9), (1, 1e9)],
        'pow': [(0.5, 20)],
        'lgamma': [(0.5, 3), (3, 30), (30, 1e6), (1e6, 1e9), (-9.9, 0.4)],
        'erfc': [(-5, 5), (5, 30), (30, 100), (-0.01, 0.01)],
        'erf': [(-5, 5), (-1e-6, 1e-6)],
    }
    rows = []
    for name, (which, f) in functions.items():
        for low, high in ranges[name]:
            for _ in range(40):
                x = dyadic(rng, low, high)
                y = 0.0
                if name == 'pow':
                    y = rng.choice([float(rng.randint(-30, 30)), dyadic(rng, -40, 40, 20)])
                if name == 'lgamma' and x == round(x) and x <= 0:
                    continue
                expected = f(mpmath.mpf(x), mpmath.mpf(y))
                rows.append({'function': name, 'which': which, 'x': exact_text(x),
                             'y': exact_text(y), 'expected': mpmath.nstr(expected, 40)})
    # Whole powers of ten, as the field reading uses them.
    for k in range(0, 7):
        rows.append({'function': 'pow', 'which': 4, 'x': '10', 'y': str(k),
                     'expected': str(10 ** k)})
    with open('math-reference.json', 'w') as out:
        out.write('[\n' + ',\n'.join(json.dumps(row) for row in rows) + '\n]\n')


if __name__ == '__main__':
    main()
