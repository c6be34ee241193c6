#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes nct_reference.txt: reference values of the non-central t distribution where Boost.Math's
documented accuracy (nu and |delta| below 600) does not reach, computed with mpmath at 32 digits.

Method, independent of the series that the module sums: with T = (Z + delta)/S, S = sqrt(V/nu) and
V a chi-square variable with nu degrees of freedom,
    F(x) = P(Z + delta <= x S) = integral over s > 0 of Phi(x s - delta) g(s) ds,
    f(x) = integral over s > 0 of s phi(x s - delta) g(s) ds,
with g the density of S, g(s) = 2 (nu/2)^(nu/2)/Gamma(nu/2) s^(nu-1) exp(-nu s^2/2). The integrals
are split at many points around the peak of g (width 1/sqrt(2 nu)) and around the step of Phi
(at s = delta/x, width 1/|x|), and each piece is integrated by tanh-sinh quadrature; the error
estimates are checked. Quantiles are found by the secant method on F, to within 1e-22 in F.

Rows:  C nu delta x F(x) f(x)     and     Q nu delta p x_p f(x_p)
Each x is first rounded to 16 significant digits; the values are those at that decimal.

Run with Debian's python3-mpmath:  python3 make_nct_reference.py > nct_reference.txt
"""
import sys
import mpmath as mp

mp.mp.dps = 32
MAX_QUADRATURE_ERROR = mp.mpf('1e-22')


def log_g(s, nu):
    return (mp.log(2) + (nu / 2) * mp.log(nu / 2) - mp.loggamma(nu / 2)
            + (nu - 1) * mp.log(s) - nu * s * s / 2)


def split_points(x, delta, nu):
    peak = mp.sqrt((nu - 1) / nu) if nu > 1 else mp.mpf('0.5')
    width = 1 / mp.sqrt(2 * nu)
    points = {peak + k * width for k in range(-48, 49, 4) if peak + k * width > 0}
    if x != 0 and delta / x > 0:
        step, step_width = delta / x, 1 / abs(x)
        points |= {step + k * step_width for k in range(-30, 31, 5) if step + k * step_width > 0}
    return [mp.mpf(0)] + sorted(points) + [mp.inf]


def integrate(integrand, x, delta, nu):
    value, error = mp.quad(integrand, split_points(x, delta, nu), error=True)
    if error > MAX_QUADRATURE_ERROR:
        raise RuntimeError('quadrature error %s at x=%s nu=%s delta=%s' % (error, x, nu, delta))
    return value


def cdf(x, nu, delta):
    return integrate(lambda s: mp.ncdf(x * s - delta) * mp.exp(log_g(s, nu)) if s > 0 else 0,
                     x, delta, nu)


def pdf(x, nu, delta):
    return integrate(lambda s: s * mp.npdf(x * s - delta) * mp.exp(log_g(s, nu)) if s > 0 else 0,
                     x, delta, nu)


def moments(nu, delta):
    mean = delta * mp.sqrt(nu / 2) * mp.exp(mp.loggamma((nu - 1) / 2) - mp.loggamma(nu / 2))
    var = (delta ** 2 + 1) * nu / (nu - 2) - mean ** 2
    return mean, mp.sqrt(var)


def decimal(v):
    return mp.nstr(v, 16, strip_zeros=True, min_fixed=-30, max_fixed=30)


def points(nu, delta):
    """x across the distribution: both tails, the middle, 0 and the mirror of the centre."""
    if nu > 2:
        mean, sd = moments(nu, delta)
        xs = [mean + z * sd for z in (-7, -3, -1, 0, 1, 3, 7)] + [-mean]
    else:
        xs = [delta * mp.mpf(m) for m in ('0.3', '0.7', '1', '1.5', '3', '10', '100')] + [-delta]
    return [mp.mpf(decimal(x)) for x in xs] + [mp.mpf(0)]


def quantile(p, nu, delta):
    if nu > 2:
        mean, sd = moments(nu, delta)
        z = mp.sqrt(2) * mp.erfinv(2 * p - 1)
        guess = mean + z * sd
    else:
        guess = delta * (1 + (1 if p > 0.5 else -1) * mp.mpf('0.2'))
    root = mp.findroot(lambda x: cdf(x, nu, delta) - p, (guess, guess * mp.mpf('1.01') + mp.mpf('0.01')),
                       solver='secant', tol=mp.mpf('1e-40'), maxsteps=60)
    if abs(cdf(root, nu, delta) - p) > mp.mpf('1e-22'):
        raise RuntimeError('quantile did not converge: p=%s nu=%s delta=%s' % (p, nu, delta))
    return root


def cases():
    # Beyond Boost's documented range: |delta| of 600 or more, or nu of 600 or more.
    for nu in ('2', '10', '100', '599'):
        for delta in ('-2000', '-1000', '600', '2000'):
            yield nu, delta
    for nu in ('999', '2999', '29999', '299999', '999998'):
        for delta in ('-2000', '-600', '-40', '-1.5', '0.5', '5', '300', '2000'):
            yield nu, delta
    # Inside Boost's range, to show that Boost and this table agree there.
    for nu, delta in (('10', '-300'), ('10', '5'), ('299', '-300'), ('299', '5')):
        yield nu, delta


def search_points():
    """The points the confidence-limit search meets: nu = n - 1, x = c = -2 sqrt(n)/sqrt(0.8),
    delta = c + 1.96 (and the worked example, nu = 29 at its two limits)."""
    for n in (30, 300, 3000, 30000, 999999):
        c = -2 * mp.sqrt(n) / mp.sqrt(mp.mpf('0.8'))
        yield str(n - 1), decimal(c + mp.mpf('1.96')), mp.mpf(decimal(c))
    yield '29', '-12.9485', mp.mpf('-9.797959')
    yield '29', '-6.5806', mp.mpf('-9.797959')


def main():
    out = sys.stdout
    out.write('# Non-central t reference values by mpmath %s at %d digits; made by make_nct_reference.py\n'
              % (mp.__version__, mp.mp.dps))
    out.write('# C nu delta x F(x) f(x)  |  Q nu delta p x_p f(x_p)\n')
    for nu_text, delta_text, x in search_points():
        nu, delta = mp.mpf(nu_text), mp.mpf(delta_text)
        out.write('C %s %s %s %s %s\n' % (nu_text, delta_text, decimal(x),
                                          mp.nstr(cdf(x, nu, delta), 25), mp.nstr(pdf(x, nu, delta), 25)))
        for p in ('0.025', '0.975'):
            q = quantile(mp.mpf(p), nu, delta)
            out.write('Q %s %s %s %s %s\n' % (nu_text, delta_text, p, mp.nstr(q, 25),
                                              mp.nstr(pdf(q, nu, delta), 25)))
        out.flush()
    for nu_text, delta_text in cases():
        nu, delta = mp.mpf(nu_text), mp.mpf(delta_text)
        for x in points(nu, delta):
            out.write('C %s %s %s %s %s\n' % (nu_text, delta_text, decimal(x),
                                              mp.nstr(cdf(x, nu, delta), 25), mp.nstr(pdf(x, nu, delta), 25)))
        for p in ('0.025', '0.975'):
            q = quantile(mp.mpf(p), nu, delta)
            out.write('Q %s %s %s %s %s\n' % (nu_text, delta_text, p, mp.nstr(q, 25),
                                              mp.nstr(pdf(q, nu, delta), 25)))
        out.flush()


if __name__ == '__main__':
    main()
