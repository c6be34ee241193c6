// SPDX-License-Identifier: GPL-3.0-or-later
// Exponential, logarithm, power, log-gamma and error functions written on the arithmetic of a
// floating-point type T alone (+, −, ×, ÷ and exact scaling by powers of two), so that they are
// as precise as T itself.
//
// Why: the WebAssembly C library's expl, logl, log1pl, expm1l, powl, lgammal and erfcl for IEEE
// binary128 only call the double versions (53 bits, double range). Binary128Math.cpp puts these
// in their place there. The same templates instantiated natively with the x87 80-bit long double
// and with GCC's __float128 are tested against glibc and libquadmath.
//
// Methods (relative error a few units of T's last place unless said otherwise):
// - exp, expm1: x = k·ln 2 + r (ln 2 in three parts, the first two of 32 bits, so k·part is
//   exact), r/256 by its Taylor series as expm1, then eight doublings u ← u(2 + u), which keep
//   the relative precision of expm1; exp = 2^k (1 + u).
// - log, log1p: x = 2^e m with m in [√½, √2), log m = 2 atanh((m − 1)/(m + 1)) by its series;
//   log1p(x) for |x| < 0.4 as 2 atanh(x/(2 + x)).
// - pow: whole exponents up to 2^20 by repeated squaring (10^k is exact while T holds it),
//   otherwise exp(y log x).
// - lgamma: Stirling's series with the Bernoulli numbers B2 … B32 from z ≥ 24 (remainder below
//   3e-36), z < 24 raised by the recurrence; the reflection formula below ½. Absolute error
//   near the zeros at 1 and 2.
// - erfc: for |x| < 5 from erf(x) = (2/√π) e^(−x²) Σ 2^n x^(2n+1)/(1·3···(2n+1)) (positive
//   terms; at x = 5, where erfc = 1.5e-12, 1 − erf keeps 22 of binary128's 34 digits), from
//   x = 5 the continued fraction e^(−x²)/√π · 1/(x + ½/(x + 1/(x + 3/2/(x + …)))) (Lentz).
#pragma once

#include <cfloat>
#include <climits>
#include <cmath>

namespace extended_math {

// T's own frexp/ldexp/sin: the long double ones here; a test adds others by overloading.
inline long double SplitExponent(long double x, int* exponent) {
    return std::frexp(x, exponent);
}
inline long double ScaleByPowerOfTwo(long double x, int exponent) {
    return std::ldexp(x, exponent);
}
inline long double Sine(long double x) {
    return std::sin(x);
}

// A constant as the sum of three doubles (about 160 bits), rounded once to T.
template <class T> T Constant(double a, double b, double c) {
    return T(a) + (T(b) + T(c));
}

template <class T> T Ln2Part1() {
    return T(0x1.62e42ff000000p-1);
}
template <class T> T Ln2Part2() {
    return T(-0x1.718432a200000p-35);
}
template <class T> T Ln2Part3() {
    return T(0x1.3c7673007e5edp-69);
}
template <class T> T Pi() {
    return Constant<T>(0x1.921fb54400000p+1, 0x1.0b4611a600000p-33, 0x1.3198a2e037073p-68);
}
template <class T> T HalfLogTwoPi() {
    return Constant<T>(0x1.d67f1c8600000p-1, 0x1.2fad29a400000p-35, 0x1.4bc9001441920p-68);
}
template <class T> T TwoOverSqrtPi() {
    return Constant<T>(0x1.20dd750400000p+0, 0x1.4db688d800000p-35, -0x1.c56eb01280279p-68);
}
template <class T> T OneOverSqrtPi() {
    return Constant<T>(0x1.20dd750400000p-1, 0x1.4db688d800000p-36, -0x1.c56eb01280279p-69);
}

template <class T> bool IsNaN(T x) {
    return x != x;
}
template <class T> T Infinity() {
    return T(HUGE_VAL);
}
template <class T> T QuietNaN() {
    return Infinity<T>() - Infinity<T>();
}

// Terms of a series below this part of the sum are dropped: below binary128's half ulp.
constexpr double SeriesTolerance = 1e-36;
// No series or continued fraction here needs more terms than this (erfc's at x = 5 needs ~140).
constexpr int MaxTerms = 2000;

// expm1 of a reduced argument |r| ≤ 0.35: the series at r/256, then eight doublings.
template <class T> T Expm1Reduced(T r) {
    constexpr int Halvings = 8;
    const T small = ScaleByPowerOfTwo(r, -Halvings);
    // |small| < 0.0014: 12 terms reach 1e-36.
    T term = small;
    T sum = small;
    for (int n = 2; n <= 12; ++n) {
        term = term * small / T(n);
        sum += term;
    }
    for (int i = 0; i < Halvings; ++i)
        sum = sum * (T(2) + sum);
    return sum;
}

// x = k ln 2 + r with |r| ≤ ln 2 / 2 (a little more when k is off by one: still < 0.35).
template <class T> T ReduceByLn2(T x, int* k) {
    const double kd = std::nearbyint(static_cast<double>(x) * 1.4426950408889634);
    *k = static_cast<int>(kd);
    const T kt = T(kd);
    return ((x - kt * Ln2Part1<T>()) - kt * Ln2Part2<T>()) - kt * Ln2Part3<T>();
}

// Beyond these e^x overflows or underflows to zero in every format with a 15-bit exponent.
constexpr double ExpOverflowAt = 11357.3;
constexpr double ExpUnderflowAt = -11456.0;

template <class T> T Exp(T x) {
    if (IsNaN(x))
        return x;
    if (x > T(ExpOverflowAt))
        return Infinity<T>();
    if (x < T(ExpUnderflowAt))
        return T(0);
    int k = 0;
    const T r = ReduceByLn2(x, &k);
    return ScaleByPowerOfTwo(T(1) + Expm1Reduced(r), k);
}

template <class T> T Expm1(T x) {
    if (IsNaN(x))
        return x;
    if (x > T(-0.35) && x < T(0.35))
        return Expm1Reduced(x);
    if (x < T(-80))
        return T(-1);
    return Exp(x) - T(1);
}

// 2 atanh(s) = 2 (s + s³/3 + s⁵/5 + …) for |s| ≤ 1/4.
template <class T> T TwiceAtanh(T s) {
    const T s2 = s * s;
    T power = s;
    T sum = s;
    for (int n = 3; n < MaxTerms; n += 2) {
        power *= s2;
        const T term = power / T(n);
        sum += term;
        if (std::fabs(static_cast<double>(term)) <=
            SeriesTolerance * std::fabs(static_cast<double>(sum)))
            break;
    }
    return T(2) * sum;
}

template <class T> T Log(T x) {
    if (IsNaN(x) || x < T(0))
        return QuietNaN<T>();
    if (x == T(0))
        return -Infinity<T>();
    if (x == Infinity<T>())
        return x;
    int e = 0;
    T m = SplitExponent(x, &e); // m in [0.5, 1)
    if (m < T(0.70710678118654752)) {
        m = T(2) * m;
        --e;
    }
    const T logM = TwiceAtanh((m - T(1)) / (m + T(1)));
    const T et = T(e);
    return et * Ln2Part1<T>() + (et * Ln2Part2<T>() + (et * Ln2Part3<T>() + logM));
}

template <class T> T Log1p(T x) {
    if (IsNaN(x) || x < T(-1))
        return QuietNaN<T>();
    if (x == T(-1))
        return -Infinity<T>();
    if (x > T(-0.4) && x < T(0.4))
        return TwiceAtanh(x / (T(2) + x));
    return Log(T(1) + x);
}

template <class T> bool IsWhole(T x) {
    return std::fabs(static_cast<double>(x)) < 0x1p52 ? T(std::trunc(static_cast<double>(x))) == x
                                                      : true;
}

template <class T> T Pow(T x, T y) {
    if (y == T(0))
        return T(1);
    if (x == T(1))
        return T(1);
    if (IsNaN(x) || IsNaN(y))
        return QuietNaN<T>();
    const bool wholeY = IsWhole(y);
    if (wholeY && std::fabs(static_cast<double>(y)) <= 0x1p20) {
        long long n = static_cast<long long>(static_cast<double>(y));
        const bool invert = n < 0;
        if (invert)
            n = -n;
        T result = T(1);
        T base = x;
        while (n > 0) {
            if (n & 1)
                result *= base;
            base *= base;
            n >>= 1;
        }
        return invert ? T(1) / result : result;
    }
    if (x < T(0)) {
        if (!wholeY)
            return QuietNaN<T>();
        // A whole y beyond 2^20: odd only while below 2^53 (beyond, every double is even).
        const double yd = static_cast<double>(y);
        const bool odd = std::fabs(yd) < 0x1p53 && std::fmod(yd, 2.0) != 0;
        const T magnitude = Exp(y * Log(-x));
        return odd ? -magnitude : magnitude;
    }
    if (x == T(0))
        return y > T(0) ? T(0) : Infinity<T>();
    return Exp(y * Log(x));
}

// Stirling's series from here up; below, the recurrence raises the argument.
constexpr double StirlingFrom = 24;

template <class T> T LogGammaStirling(T z) {
    // B_2k / (2k (2k − 1)) for k = 1 … 16, each as an exact numerator over an exact denominator.
    static const double Numerators[] = {1,
                                        -1,
                                        1,
                                        -1,
                                        1,
                                        -691,
                                        1,
                                        -3617,
                                        43867,
                                        -174611,
                                        77683,
                                        -236364091,
                                        657931,
                                        -3392780147,
                                        1723168255201,
                                        -7709321041217};
    static const double Denominators[] = {12,  360,    1260,    1680,   1188, 360360,
                                          156, 122400, 244188,  125400, 5796, 1506960,
                                          300, 93960,  2492028, 505920};
    const T inverse = T(1) / z;
    const T inverse2 = inverse * inverse;
    T power = inverse;
    T sum = T(0);
    for (int k = 0; k < 16; ++k) {
        sum += T(Numerators[k]) / T(Denominators[k]) * power;
        power *= inverse2;
    }
    return (z - T(0.5)) * Log(z) - z + HalfLogTwoPi<T>() + sum;
}

template <class T> T LogGamma(T x) {
    if (IsNaN(x))
        return x;
    if (x == Infinity<T>() || x == -Infinity<T>())
        return Infinity<T>();
    if (x < T(0.5)) {
        // Poles at 0, −1, −2, …; elsewhere Γ(x)Γ(1 − x) = π / sin(πx).
        if (IsWhole(x))
            return Infinity<T>();
        const T s = Sine(Pi<T>() * x);
        return Log(Pi<T>() / (s < T(0) ? -s : s)) - LogGamma(T(1) - x);
    }
    if (x >= T(StirlingFrom))
        return LogGammaStirling(x);
    T product = T(1);
    T z = x;
    while (z < T(StirlingFrom)) {
        product *= z;
        z += T(1);
    }
    return LogGammaStirling(z) - Log(product);
}

// Below this erfc comes from the series of erf, from here on from the continued fraction.
constexpr double ErfcContinuedFractionFrom = 5;

// erf(x) for 0 ≤ x < 5 by the series of positive terms.
template <class T> T ErfSeries(T x) {
    const T x2 = x * x;
    T term = x;
    T sum = x;
    for (int n = 1; n < MaxTerms; ++n) {
        term = term * T(2) * x2 / T(2 * n + 1);
        sum += term;
        if (static_cast<double>(term) <= SeriesTolerance * static_cast<double>(sum))
            break;
    }
    return TwoOverSqrtPi<T>() * Exp(-x2) * sum;
}

// erfc(x) for x ≥ 5 by the continued fraction, evaluated forwards (modified Lentz).
template <class T> T ErfcContinuedFraction(T x) {
    const T tiny = T(1e-300);
    T f = x;
    T c = x;
    T d = T(0);
    for (int n = 1; n < MaxTerms; ++n) {
        const T a = T(n) / T(2);
        d = x + a * d;
        if (d == T(0))
            d = tiny;
        c = x + a / c;
        if (c == T(0))
            c = tiny;
        d = T(1) / d;
        const T delta = c * d;
        f *= delta;
        if (std::fabs(static_cast<double>(delta - T(1))) <= SeriesTolerance)
            break;
    }
    return OneOverSqrtPi<T>() * Exp(-(x * x)) / f;
}

template <class T> T Erfc(T x) {
    if (IsNaN(x))
        return x;
    if (x < T(0))
        return T(2) - Erfc(-x);
    if (x < T(ErfcContinuedFractionFrom))
        return T(1) - ErfSeries(x);
    if (x > T(110))
        return T(0); // e^(−x²) is below the smallest subnormal of every 15-bit-exponent format
    return ErfcContinuedFraction(x);
}

template <class T> T Erf(T x) {
    if (IsNaN(x))
        return x;
    if (x < T(0))
        return -Erf(-x);
    if (x < T(ErfcContinuedFractionFrom))
        return ErfSeries(x);
    return T(1) - Erfc(x);
}

} // namespace extended_math
