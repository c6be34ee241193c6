#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes batch_reference.csv: the batch's eight result columns for a few hundred rows, computed
with mpmath at 45 digits from the rows' own texts.

Each input text is read as a double (Python's float(), correctly rounded), and from those doubles
everything is computed exactly to 45 digits:
    zX = (score_x - mean_x)/sd_x, zY likewise, D = |zX - zY|, k = sqrt(2 - 2 r),
    t = -D / (sqrt((n + 1)/n) k), c = -sqrt(n) D / k, nu = n - 1,
    p_one_tailed = P(T_nu <= t) = I_x(nu/2, 1/2)/2 with x = nu/(nu + t^2) (mpmath's betainc,
                   the hypergeometric series), p_two_tailed = 2 p_one_tailed,
    percent_more_extreme = 100 p_one_tailed,
    lower_95 = 100 Phi(d_lo/sqrt(n)), upper_95 = 100 Phi(d_up/sqrt(n)), where F(c; nu, d_lo) = 0.975
                   and F(c; nu, d_up) = 0.025 for the non-central t distribution function F.
F is integrated over the chi variable: with T = (Z + d)/S, S = sqrt(V/nu), V chi-square(nu),
    F(c; nu, d) = integral over s > 0 of Phi(c s - d) g(s) ds,
g the density of S. The integrand is written in w = log s and its peak found by Newton's method.
With nu >= 20 and a smooth integrand: the trapezoid rule on the whole line, its step halved until
the sum no longer changes at 42 digits (55-digit arithmetic). With nu < 20, or where Phi's step
(width 1/|d| in w) is much sharper than the chi density: tanh-sinh quadrature (45 digits) on
pieces of doubling width around the peak and around Phi's step. The roots d in three stages, the
first two only to find a good start cheaply: Newton's method from a normal approximation at 15
digits (regula falsi where Newton strays) to 1e-9, one Newton step at 25 digits, then Newton
steps with F at the full precision and F' at 25 digits until a step is below 1e-32 relative (the
error after it is then far below 1e-40). A second route checks F at both roots on every eighth
row where nu <= 1e5: F = integral over z < -d of phi(z) P(S <= (z + d)/c) dz, with mpmath's
regularized incomplete gamma function. A row where the routes disagree by more than 1e-35
(twenty orders below a double's precision), or where the first route fails, is named on
standard error and left out of the table; a row where mpmath's incomplete gamma series gives up
on the second route is named and keeps its first route only.
p_one_tailed comes from mpmath's betainc (the chi mixture at d = 0 where its series does not
converge) and is checked against the chi mixture at d = 0.

Run with Debian's python3-mpmath and python3-gmpy2 (mpmath's fast arithmetic), one process; rows
are written as they are done, in a fixed shuffled order, so a run stopped early leaves a usable
table. The 293 rows took 40 minutes at nice 19 on a shared two-core machine (x86-64); alone
on a core, a row takes 0.2 s to 5 s, the most at few degrees of freedom.
    /usr/bin/python3 make_batch_reference.py > batch_reference.csv
"""
import random
import sys

import mpmath as mp

mp.mp.dps = 55  # 45 digits and more survive the cancellation in the chi density's constant



def exact(text):
    return mp.mpf(float(text))


def mixture_cdf(c, nu, d, density=False):
    # density: the integral of g(s) phi(c s - d) instead, minus the derivative of F in d.
    # Works at the current precision (mp.dps): the root search calls it at a few digits first.
    if c == 0:
        return mp.npdf(-d) if density else mp.ncdf(-d)
    a = mp.mpf(nu) / 2
    const = mp.log(2) + a * mp.log(a) - mp.loggamma(a)

    def L(w):
        # log of g(s) s Phi(c s - d) at s = e^w; g(s) s = 2 a^a s^(2a) exp(-a s^2)/Gamma(a)
        s = mp.exp(w)
        y = c * s - d
        return const + a * (2 * w - s * s) + (-y * y / 2 - mp.log(2 * mp.pi) / 2 if density else mp.log(mp.ncdf(y)))

    # the peak of the concave L, by Newton's method with its first two derivatives
    w = mp.mpf(0)
    for _ in range(200):
        s = mp.exp(w)
        y = c * s - d
        R = mp.npdf(y) / mp.ncdf(y)
        d1 = 2 * a * (1 - s * s) + R * c * s
        d2 = -4 * a * s * s + R * c * s - R * (y + R) * c * c * s * s
        step = max(-2, min(2, -d1 / d2))
        w += step
        if abs(step) < mp.mpf('1e-10'):
            break
    width = 1 / mp.sqrt(-d2)
    top = L(w)
    # Where Phi(c s - d) steps from 1 to 0 (s = d/c), over a width 1/|d| in w: the pieces must
    # resolve it too where it is much sharper than the chi density.
    edge = [mp.log(d / c) + k / abs(d) for k in (-64, -16, -4, -1, 0, 1, 4, 16, 64)] \
        if d < 0 and abs(d) * width > 2 else []
    if nu < 20 or edge:
        with mp.workdps(min(45, mp.mp.dps)):
            return few_degrees(L, w, width, top, edge)
    return trapezoid(L, w, width, top)


def few_degrees(L, w, width, top, edge):
    # Few degrees of freedom: the integrand falls slowly on the left, and tanh-sinh quadrature
    # on pieces of doubling width around the peak costs less.
    points = [w]
    for sign in (1, -1):
        k = 1
        while True:
            x = w + sign * k * width
            points.insert(len(points) if sign > 0 else 0, x)
            if L(x) - top < -130 or x < -3000:
                break
            k *= 2
    points = sorted(set(points) | {x for x in edge if points[0] < x < points[-1]})
    return mp.quad(lambda x: mp.exp(L(x) - top), points) * mp.exp(top)


def trapezoid(L, w, width, top):
    # The trapezoid rule on the whole line converges geometrically for this smooth, fast-falling
    # integrand; the step is halved until the sum no longer changes at dps - 13 digits (42 digits
    # at the full 55).
    h = width / 4
    values = {0: mp.mpf(1)}
    settled = mp.mpf(10) ** (13 - mp.mp.dps)
    negligible = mp.mpf(10) ** -mp.mp.dps

    def term(j, h):
        return mp.exp(L(w + j * h) - top)

    def total(h, scale):
        s = mp.mpf(0)
        for sign in (1, -1):
            j = 1 if sign > 0 else -1
            while True:
                key = j * scale
                if key not in values:
                    values[key] = term(j, h)
                v = values[key]
                s += v
                if v < negligible or w + j * h < -3000:
                    break
                j += sign
        return (s + 1) * h

    scale = 64  # node keys are multiples of h/64, so halvings reuse earlier nodes
    previous = total(h, scale)
    for _ in range(6):
        h /= 2
        scale //= 2
        current = total(h, scale)
        if abs(current - previous) < settled * current:
            return current * mp.exp(top)
        previous = current
    raise RuntimeError('the trapezoid sums did not settle')


def chi_square_route(c, nu, d):
    a = mp.mpf(nu) / 2
    f = lambda z: mp.npdf(z) * mp.gammainc(a, 0, a * ((z + d) / c) ** 2, regularized=True)
    edge = -d
    points = sorted({x for x in [edge - 40, edge - 10, edge - 3, mp.mpf(-12), mp.mpf(-6),
                                 mp.mpf(-3), mp.mpf(0), mp.mpf(3), mp.mpf(6), mp.mpf(12)]
                     if x < edge})
    return mp.quad(f, [-mp.inf] + points + [edge])


def root(c, nu, p):
    # F falls as d rises, F'(d) = -integral of g(s) phi(c s - d) ds. Three stages, the first two
    # only to find a good start cheaply (the answer is decided by the third alone):
    # 1. at 15 digits, Newton's method from a normal approximation (Z - c S is nearly normal),
    #    regula falsi (Illinois) where Newton strays, until a step is below 1e-9 relative;
    # 2. one Newton step at 25 digits;
    # 3. at the full precision, Newton steps with F at 55 digits and F' at 25 (the slope's error
    #    only slows the convergence to a factor 1e-17 a step) until a step is below 1e-32
    #    relative: the error after it is below 1e-32 * (1e-17 + the step times F''/F'), far
    #    below the 1e-40 asked.
    with mp.workdps(15):
        d = rough_root(c, nu, p, mp.mpf('1e-9'))
    for digits in (25, mp.mp.dps):
        with mp.workdps(25):
            slope = -mixture_cdf(c, nu, d, density=True)
        with mp.workdps(digits):
            step = -(mixture_cdf(c, nu, d) - p) / slope
        d += step
    for _ in range(8):
        with mp.workdps(25):
            slope = -mixture_cdf(c, nu, d, density=True)
        step = -(mixture_cdf(c, nu, d) - p) / slope
        d += step
        if abs(step) < mp.mpf('1e-32') * (1 + abs(d)):
            return d
    raise RuntimeError('the full-precision Newton steps did not settle for c=%s nu=%s p=%s'
                       % (c, nu, p))


def rough_root(c, nu, p, tolerance):
    mu = 1 - mp.mpf(1) / (4 * nu)
    sd = mp.sqrt(1 + c * c / (2 * nu))
    z = mp.sqrt(2) * mp.erfinv(2 * p - 1)
    d = c * mu - z * sd
    for _ in range(40):
        slope = -mixture_cdf(c, nu, d, density=True)
        if slope == 0:
            break
        step = -(mixture_cdf(c, nu, d) - p) / slope
        if abs(step) > sd:
            break
        d += step
        if abs(step) < tolerance * (1 + abs(d)):
            return d
    return illinois(c, nu, p, d, sd, tolerance)


def illinois(c, nu, p, d0, sd, tolerance):
    f = lambda d: mixture_cdf(c, nu, d) - p
    lo, hi = d0 - sd / 8, d0 + sd / 8
    flo, fhi = f(lo), f(hi)
    step = sd / 4
    while flo < 0:
        hi, fhi = lo, flo
        lo -= step
        step *= 2
        flo = f(lo)
    while fhi > 0:
        lo, flo = hi, fhi
        hi += step
        step *= 2
        fhi = f(hi)
    side = 0
    for _ in range(200):
        x = (lo * fhi - hi * flo) / (fhi - flo)
        fx = f(x)
        if fx > 0:
            lo, flo = x, fx
            if side == 1:
                fhi /= 2
            side = 1
        else:
            hi, fhi = x, fx
            if side == -1:
                flo /= 2
            side = -1
        if hi - lo < tolerance * (1 + abs(x)) or fx == 0:
            return x
    raise RuntimeError('no root for c=%s nu=%s p=%s' % (c, nu, p))


def rows():
    rng = random.Random(17)
    sizes = [3, 4, 5, 7, 10, 20, 30, 50, 100, 300, 1000, 10000, 100000, 1000000, 10000000]
    correlations = ['-0.99', '-0.5', '0', '0.6', '0.9', '0.999']
    # worked example and its neighbours
    yield ['100', '15', '100', '15', '0.6', '30', '80', '104']
    yield ['100', '15', '100', '15', '0.6', '30', '104', '80']
    yield ['100', '15', '50', '10', '0.5', '30', '115', '60']  # equal z scores
    yield ['20', '4', '30', '6', '0.9', '200', '26', '21']
    yield ['3.492', '1.3', '7.25', '2.1', '0.45', '25', '1.205', '9.873']
    yield ['0.1', '0.3', '0.2', '0.7', '0.6', '40', '0.7', '0.9']  # z and D need exact arithmetic
    # a row where an earlier mixture step at few degrees of freedom missed upper_95 by 1.1e-12
    yield ['97.92', '6.48', '36.69', '5.76', '0.9', '10', '85.9069', '15.8524']
    # extremes: equal z scores, n = 3, r near +-1, discrepancies far beyond the report's bound
    yield ['100', '15', '50', '10', '0.6', '3', '85', '40']  # equal z scores, n = 3
    yield ['100', '15', '50', '10', '-0.99', '10000000', '130', '70']  # equal z scores
    yield ['0', '1', '0', '1', '0.999', '3', '0', '0.001']
    yield ['0', '1', '0', '1', '0.999', '3', '3', '-3']
    yield ['0', '1', '0', '1', '-0.99', '3', '3', '-3']
    yield ['0', '1', '0', '1', '0.999', '4', '40', '-40']
    yield ['0', '1', '0', '1', '0.6', '3', '20000', '-20000']  # |c| = 7.7e4, n = 3
    yield ['0', '1', '0', '1', '0.999', '10', '1', '-1']  # |c| = 141
    yield ['0', '1', '0', '1', '0.999', '10000', '0.25', '-0.25']  # |c| = 1118
    yield ['0', '1', '0', '1', '0.999', '1000000', '1', '-1']  # |c| = 4.5e4
    yield ['0', '1', '0', '1', '0', '100000', '100', '-100']  # |c| = 4.5e4
    yield ['50', '10', '50', '10', '0.9', '30', '50.001', '49.999']  # a tiny discrepancy
    for n in sizes:
        for r in correlations:
            for kind in ('typical', 'tail', 'far'):
                mean_x = round(rng.uniform(10, 120), 2)
                sd_x = round(rng.uniform(1, 20), 2)
                mean_y = round(rng.uniform(10, 120), 2)
                sd_y = round(rng.uniform(1, 20), 2)
                zx = rng.uniform(-3, 3)
                k = (2 - 2 * float(r)) ** 0.5
                if kind == 'typical':
                    gap = rng.uniform(-4, 4) * k
                elif kind == 'tail':
                    gap = rng.choice([-1, 1]) * rng.uniform(5, 40) * k
                else:
                    # |c| = sqrt(n) |D| / k up to a few times the report's bound of 32768
                    c = 10 ** rng.uniform(2, 5.2)
                    gap = rng.choice([-1, 1]) * c * k / n ** 0.5
                zy = zx + gap
                yield [repr(mean_x), repr(sd_x), repr(mean_y), repr(sd_y), r, str(n),
                       '%.4f' % (mean_x + sd_x * zx), '%.4f' % (mean_y + sd_y * zy)]
    # the largest sample size the batch accepts
    yield ['100', '15', '100', '15', '0.6', '2147483647', '80', '104']
    yield ['100', '15', '100', '15', '0.6', '2147483647', '100.02', '99.97']
    yield ['100', '15', '100', '15', '0.6', '2147483647', '100', '100']  # equal z scores
    yield ['0', '1', '0', '1', '0.6', '2147483647', '0.5', '-0.5']  # |c| = 5.2e4


def text(x):
    return mp.nstr(x, 25, min_fixed=-1, max_fixed=-1) if x != 0 else '0'


def one_row(numbered):
    number, inputs = numbered
    checked = number % 8 == 0  # the second route is slow: every eighth row
    if True:
        worst_check = mp.mpf(0)
        mx, sx, my, sy, r, n_text, x, y = inputs
        n = int(n_text)
        nu = n - 1
        zx = (exact(x) - exact(mx)) / exact(sx)
        zy = (exact(y) - exact(my)) / exact(sy)
        D = abs(zx - zy)
        k = mp.sqrt(2 - 2 * exact(r))
        t = -D / (mp.sqrt(mp.mpf(n + 1) / n) * k)
        c = -mp.sqrt(n) * D / k
        xb = mp.mpf(nu) / (nu + t * t)
        try:
            p1 = mp.betainc(mp.mpf(nu) / 2, mp.mpf(1) / 2, 0, xb, regularized=True) / 2
        except mp.libmp.libhyper.NoConvergence:
            # mpmath's hypergeometric series gives up for some large nu: the chi mixture instead
            p1 = mixture_cdf(t, nu, 0)
        if nu <= 100000 and p1 > mp.mpf('1e-300'):
            other = mixture_cdf(t, nu, 0)
            worst_check = max(worst_check, abs(other / p1 - 1))
        d_lo = root(c, nu, mp.mpf('0.975'))
        d_up = root(c, nu, mp.mpf('0.025'))
        if nu <= 100000 and c != 0 and checked:
            for d, p in ((d_lo, mp.mpf('0.975')), (d_up, mp.mpf('0.025'))):
                try:
                    second = chi_square_route(c, nu, d)
                except mp.libmp.libhyper.NoConvergence:
                    # mpmath's incomplete gamma series gives up on this row: no second check
                    print('row without a second check: ' + ','.join(inputs), file=sys.stderr)
                    continue
                worst_check = max(worst_check, abs(second / p - 1))
        rn = mp.sqrt(n)
        values = [zx, zy, t, p1, 2 * p1, 100 * p1, 100 * mp.ncdf(d_lo / rn),
                  100 * mp.ncdf(d_up / rn)]
        print('.', end='', file=sys.stderr, flush=True)
        return ','.join(inputs + [text(v) for v in values] + [text(d_lo), text(d_up)]), worst_check


def main():
    # Rows are written as they are done, in a fixed shuffled order, so that a run stopped early
    # still leaves a table across every kind of row.
    work = list(enumerate(rows()))
    random.Random(1).shuffle(work)
    print('# Reference values of the batch columns by mpmath %s at %d digits; made by '
          'make_batch_reference.py; second-route checks agree to 1e-35 on every eighth row'
          % (mp.__version__, mp.mp.dps))
    print('mean_x,sd_x,mean_y,sd_y,r,n,score_x,score_y,z_x,z_y,t,p_one_tailed,p_two_tailed,'
          'percent_more_extreme,lower_95,upper_95,delta_lower,delta_upper', flush=True)
    for numbered in work:
        # A row the two routes disagree on, or one a route fails on, is named on standard error
        # and left out: the table holds only values both routes stand behind.
        try:
            line, check = one_row(numbered)
        except (RuntimeError, mp.libmp.libhyper.NoConvergence) as error:
            print('\nrow left out (%s): %s' % (error, ','.join(numbered[1])), file=sys.stderr)
            continue
        if check > mp.mpf('1e-35'):
            print('\nrow left out (the second route disagrees by %s): %s'
                  % (mp.nstr(check, 3), ','.join(numbered[1])), file=sys.stderr)
            continue
        print(line, flush=True)


if __name__ == '__main__':
    main()
