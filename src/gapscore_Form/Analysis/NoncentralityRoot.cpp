// SPDX-License-Identifier: GPL-3.0-or-later
// The root of the fast limit search; see NoncentralityRoot.h.
//
// The search starts from the Cornish-Fisher expansion of δ* (NoncentralityStartValue.h), whose
// derivative also gives h's slope, for Newton steps and for the margin. Probes of the reference
// at δ = 0 (the central t answers there, so Q jumps) and beyond DomainEnd are never decided by
// this root; evaluations keep clear of δ = 0.
//
// Where the margin is wide (the allowed exception), F may come from a quadrature instead of the
// module's series: the chi mixture of ChiMixtureT.h, thousands of times cheaper at large λ.
#include "gapscore_Form/Analysis/NoncentralityRoot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "distrib/ChiMixtureT.h"
#include "distrib/FloatingPointGuard.h"
#include "distrib/NonCentralTDistribution.h"
#include "distrib/StandardNormal.h"
#include "gapscore_Form/Analysis/BracketAndBisect.h"
#include "gapscore_Form/Analysis/NoncentralityErrorBudget.h"
#include "gapscore_Form/Analysis/NoncentralitySearchObserver.h"
#include "gapscore_Form/Analysis/NoncentralityStartValue.h"

namespace {

using Event = NoncentralitySearchObserver::Event;

// ---------------------------------------------------------------------------------------------
// The root search's bounds and trust.
// ---------------------------------------------------------------------------------------------

// The search ends once two evaluations straddle the root within 2q, q an eighth of the margin:
// the root's own uncertainty then takes a quarter of the margin.
constexpr Extended MarginPerHalfStraddle = 8;
// (x + q) - (x - q) may round a little above 2q: such a straddle counts as done.
constexpr Extended StraddleSlack = 1.000001L;
// The start is straddled at once only when the expansion's error estimate is within q/4, a
// step's predicted landing only within q/2: the straddle x ± q must hold the root with room.
constexpr Extended StartTrustDivisor = 4;
constexpr Extended StepTrustDivisor = 2;
// A Newton step with the Cornish-Fisher slope lands within its curvature term plus this
// fraction of its length (the expansion's slope is taken to be within 2% of h's).
constexpr Extended NewtonSlopeError = 0.02L;
// A secant's slope comes from two evaluations: beyond its curvature term only rounding, taken
// as this fraction of the step.
constexpr Extended SecantSlopeError = 1e-6L;
// A secant only through evaluations at least this many q apart (their h carry errors of about
// q in δ, which then move the slope by a few per cent at most) and within this reach of the
// root in h (farther out h bends away from a line).
constexpr Extended SecantSpanInQ = 32;
constexpr Extended SecantReachInH = 8;
// The margin's secant slope: only through evaluations within this reach of the root in h, and
// this far apart relative to 1 + |δ| (closer, rounding would dominate the slope).
constexpr Extended WideSlopeReachInH = 1;
constexpr Extended WideSlopeSpan = 1e-4L;
// Iterations that failed to halve the bracket, in a row, before a bisection step.
constexpr int MostStalls = 2;
// Caps on the search: Newton and secant steps end in a handful; bisection from the whole domain
// (65536 wide) down to a straddle needs at most some 60 halvings; each iteration evaluates once
// or twice. A search that hits a cap returns the bracket it has, wider but still sound.
constexpr int MostIterations = 60;
constexpr int MostEvaluations = 80;
// Evaluations keep this far from δ = 0, where the distribution switches to the central t.
constexpr Extended ClearOfZero = 1e-9L;

// Below this |δ| a few series evaluations cost less than the quadrature (the series' cost grows
// with |δ|).
constexpr Extended QuadratureFrom = 200;

// Φ⁻¹(P) held within ±40 (P of 0 or 1 included), so that h stays finite.
Extended HeldNormalQuantile(Extended P) {
    constexpr Extended Limit = 40;
    if (!(P > 0))
        return -Limit;
    if (!(P < 1))
        return Limit;
    return std::clamp(NormalQuantile(P), -Limit, Limit);
}

class RootSearch {
public:
    RootSearch(Extended df, Extended target, Extended p, NoncentralitySearchObserver* observer,
               bool quadrature)
        : df_(df), target_(target), p_(p), zp_(HeldNormalQuantile(p)), observer_(observer),
          distribution_(df, 1), cf_(df, target), quadrature_(quadrature) {}

    bool QuadratureSuits() const {
        const Extended u = -zp_;
        const Extended root = cf_.W(u);
        return std::fabs(root) > QuadratureFrom && std::fabs(root) < DomainEnd && target_ < 0 &&
               Margin(root, -cf_.Slope(u)) > NoncentralityTolerance;
    }

    RootBracket Run() {
        Start();
        int stalls = 0;
        Extended previousWidth = std::numeric_limits<Extended>::infinity();
        for (int iteration = 0; iteration < MostIterations && evaluations_ < MostEvaluations;
             ++iteration) {
            if (bracket_.Closed()) {
                const Extended width = bracket_.hi.delta - bracket_.lo.delta;
                if (width <= 2 * q_ * StraddleSlack)
                    break;
                stalls = width > previousWidth / 2 ? stalls + 1 : 0;
                previousWidth = width;
            }
            if (BeyondDomainEnd())
                break;
            Step(stalls);
        }
        bracket_.margin = FinalMargin();
        return bracket_;
    }

private:
    // The half-width of a straddle around a root near δ, for an h slope of magnitude slope.
    Extended HalfStraddle(Extended delta, Extended slope) const {
        return Margin(delta, slope) / MarginPerHalfStraddle;
    }

    // The Cornish-Fisher start: straddled at once when the expansion is trusted, evaluated
    // otherwise; beyond the lower domain end a bound may settle the search without a Cdf.
    void Start() {
        const Extended u = -zp_;
        const Extended estimate = cf_.W(u);
        const Extended x = std::clamp(estimate, -DomainEnd, DomainEnd);
        q_ = HalfStraddle(x, -cf_.Slope(u));
        if (estimate < -DomainEnd / 2 && SettledBeyondLowerEnd()) {
            // The search stops at once: the root lies beyond the domain end.
        } else if (cf_.ErrorEstimate(u) <= q_ / StartTrustDivisor) {
            Straddle(x, q_);
        } else {
            Evaluate(x);
        }
    }

    // Both sides of a domain end evaluated on the same side: the root lies beyond it.
    bool BeyondDomainEnd() const {
        return (!bracket_.hasLo && bracket_.hasHi && bracket_.hi.delta <= -DomainEnd) ||
               (!bracket_.hasHi && bracket_.hasLo && bracket_.lo.delta >= DomainEnd);
    }

    // One Newton or secant step from the last evaluation, or a bisection of the bracket where the
    // step leaves it or the bracket stalls; the landing point is straddled when trusted.
    void Step(int& stalls) {
        const RootEvaluation& last = last_;
        const Extended uLast = -(last.h + zp_);
        Extended slope = cf_.Slope(uLast);
        bool secant = false;
        if (havePrevious_) {
            const Extended span = last.delta - previous_.delta;
            const Extended s = (last.h - previous_.h) / span;
            if (std::fabs(span) >= SecantSpanInQ * q_ && s < 0 && std::isfinite(s) &&
                std::fabs(last.h) < SecantReachInH && std::fabs(previous_.h) < SecantReachInH) {
                slope = s;
                secant = true;
            }
        }
        Extended next = last.delta - last.h / slope;
        const Extended step = std::fabs(next - last.delta);
        const Extended curvature = cf_.Curvature(uLast);
        Extended predicted =
            secant ? curvature * step * std::fabs(next - previous_.delta) + step * SecantSlopeError
                   : curvature * step * step + NewtonSlopeError * step;
        if (bracket_.Closed() &&
            (!(next > bracket_.lo.delta && next < bracket_.hi.delta) || stalls >= MostStalls)) {
            next = (bracket_.lo.delta + bracket_.hi.delta) / 2;
            predicted = std::numeric_limits<Extended>::infinity();
            stalls = 0;
        }
        if (bracket_.hasLo && !bracket_.hasHi && next <= bracket_.lo.delta)
            next = bracket_.lo.delta + std::max(step, q_);
        if (bracket_.hasHi && !bracket_.hasLo && next >= bracket_.hi.delta)
            next = bracket_.hi.delta - std::max(step, q_);
        next = std::clamp(next, -DomainEnd, DomainEnd);
        q_ = HalfStraddle(next, -slope);
        if (predicted <= q_ / StepTrustDivisor)
            Straddle(next, q_);
        else
            Evaluate(next);
    }

    // The margin: the slope of h near the root is the Cornish-Fisher one or, where two
    // evaluations near the root lie far enough apart, their secant, whichever is flatter.
    Extended FinalMargin() const {
        Extended slope = -cf_.Slope(-zp_);
        if (haveWide_)
            slope = std::min(slope, wideSlope_);
        Extended margin = 0;
        if (bracket_.hasLo)
            margin = std::max(margin, Margin(bracket_.lo.delta, slope));
        if (bracket_.hasHi)
            margin = std::max(margin, Margin(bracket_.hi.delta, slope));
        return margin;
    }

    Extended Margin(Extended delta, Extended slope) const {
        return RootMargin(delta, df_, zp_, slope, quadrature_);
    }

    // Whether F at -DomainEnd is settled, without the module's Cdf, to lie clearly below p (the
    // root beyond the domain end, so that the reference's doubling goes on to -65536 and its
    // bound error); then it stands as the bracket's clear upper end. One module Cdf there costs
    // 40-70 ms (λ ≈ 5.4e8), most of the time of an input whose search ends in the bound error.
    //
    // First a bound: for c < δ - a < 0 (so 0 < s < 1 below): if Z > -a, then cS - Z >= δ gives
    // cS > δ - a, so S < s = (δ - a)/c, and F(δ) = P(cS - Z >= δ) <= P(Z <= -a) + P(S < s). With
    // Mills' ratio P(Z <= -a) <= φ(a)/a, and the Chernoff bound of the chi-square's lower tail,
    // P(S < s) = P(χ²_ν < ν s²) <= (s² e^(1 - s²))^(ν/2). Where the root lies within a few
    // units of the domain end that bound is too loose: then F itself, from the chi-mixture
    // distribution function (accurate to some 1e-15, ChiMixtureT.h), for a few hundred terms.
    // The module's Cdf differs from the true F at δ = -DomainEnd by at most its allowance there
    // (NoncentralityErrorBudget.h: in proportion to 1 - F, some 1e-8 where F is near 0.975), so
    // a value below p by more than that means a module Cdf below p, as the probes' decisions
    // need. (The test NoncentralityFastSearch.ModuleCdfAtTheDomainEndIsWithinItsAllowance checks
    // a seeded table of degrees of freedom from 2 to 999998 against a tenth of it.)
    bool SettledBeyondLowerEnd() {
        constexpr Extended a = 8;
        constexpr Extended BoundAllowance = 0.01L;
        const Extended delta = -DomainEnd;
        Extended F = 1;
        if (target_ < delta - a) {
            const Extended s = (delta - a) / target_;
            const Extended t = s * s;
            F = NormalDensity(a) / a + std::exp(df_ / 2 * (1 - t + std::log(t)));
            if (!(F < p_ - BoundAllowance))
                F = 1;
        }
        if (F == 1 && ModuleCdfAboveAtLowerEnd(df_, target_, p_, F) != false)
            return false;
        bracket_.hi = RootEvaluation{delta, F, HeldNormalQuantile(F) - zp_};
        bracket_.hasHi = true;
        bracket_.hiClear = true;
        Notice(observer_, Event::BoundDecision);
        return true;
    }

    // F(δ) by the chi mixture (ChiMixtureT.h: a trapezoid sum over the chi variable, or over the
    // normal one where Φ's step is sharp, accurate to some 1e-15 at any degrees of freedom): a few
    // dozen to a few hundred terms where the series needs some 16 √λ (seconds in the page's
    // binary128 arithmetic). Not the module's IncompleteGamma over Z: its series stops after 100
    // terms, far from converged once ν/2 runs into the thousands.
    Extended QuadratureCdf(Extended delta) const {
        return NonCentralTLowerCdf(target_, df_, delta).cdf;
    }

    void Straddle(Extended x, Extended q) {
        const Extended a = std::max(x - q, -DomainEnd);
        const Extended b = std::min(x + q, DomainEnd);
        if (!(bracket_.hasLo && bracket_.lo.delta >= a))
            Evaluate(a);
        if (!(bracket_.hasHi && bracket_.hi.delta <= b))
            Evaluate(b);
    }

    void Evaluate(Extended delta) {
        if (std::fabs(delta) < ClearOfZero)
            delta = delta < 0 ? -ClearOfZero : ClearOfZero;
        Extended F;
        if (quadrature_) {
            F = QuadratureCdf(delta);
            Notice(observer_, Event::Quadrature);
        } else {
            distribution_.SetParameters(df_, delta, 0);
            F = distribution_.Cdf(target_);
            Notice(observer_, Event::RootCdf);
        }
        ++evaluations_;
        if (!std::isfinite(F))
            throw std::domain_error("no finite distribution function");
        const RootEvaluation e{delta, F, HeldNormalQuantile(F) - zp_};
        if (F > p_) {
            if (!bracket_.hasLo || delta > bracket_.lo.delta) {
                bracket_.lo = e;
                bracket_.hasLo = true;
                bracket_.loClear = ClearOfP(e.F, p_, e.delta, df_, quadrature_);
            }
        } else if (!bracket_.hasHi || delta < bracket_.hi.delta) {
            bracket_.hi = e;
            bracket_.hasHi = true;
            bracket_.hiClear = ClearOfP(e.F, p_, e.delta, df_, quadrature_);
        }
        NoteWideSlope(e);
        if (evaluations_ > 1) {
            previous_ = last_;
            havePrevious_ = true;
        }
        last_ = e;
    }

    // A secant slope over a wide span near the root, for the margin.
    void NoteWideSlope(const RootEvaluation& e) {
        if (evaluations_ <= 1)
            return;
        const Extended span = e.delta - last_.delta;
        const Extended s = -(e.h - last_.h) / span;
        if (std::fabs(e.h) < WideSlopeReachInH && std::fabs(last_.h) < WideSlopeReachInH && s > 0 &&
            std::isfinite(s) && std::fabs(span) > WideSlopeSpan * (1 + std::fabs(e.delta))) {
            wideSlope_ = haveWide_ ? std::min(wideSlope_, s) : s;
            haveWide_ = true;
        }
    }

    Extended df_, target_, p_, zp_;
    NoncentralitySearchObserver* observer_;
    tNon_central_t_distribution distribution_;
    CornishFisherExpansion cf_;
    bool quadrature_;
    RootBracket bracket_;
    Extended q_ = 0; // the straddle's half-width at the latest point
    RootEvaluation last_, previous_;
    bool havePrevious_ = false;
    int evaluations_ = 0;
    bool haveWide_ = false;
    Extended wideSlope_ = 0;
};

} // namespace

RootBracket SearchRoot(Extended df, Extended target, Extended p,
                       NoncentralitySearchObserver* observer) {
    return RootSearch(df, target, p, observer, false).Run();
}

namespace {

// The answer kept while a LowerEndAnswersKept lives on this thread.
struct LowerEndAnswer {
    Extended df, target;
    std::optional<Extended> F;
};
thread_local bool keepingLowerEndAnswers = false;
thread_local std::optional<LowerEndAnswer> keptLowerEndAnswer;

// The module's Cdf at the target and δ = -DomainEnd; nothing where it fails or raises a flag (its
// flags, or its error, mean nothing here: the reference's quantile then decides).
std::optional<Extended> ModuleCdfAtLowerEnd(Extended df, Extended target) {
    std::optional<LowerEndAnswer>& kept = keptLowerEndAnswer;
    if (kept && kept->df == df && kept->target == target)
        return kept->F;
    std::optional<Extended> F;
    {
        tFloatingPointFaultWatch watch;
        try {
            const Extended value = tNon_central_t_distribution(df, -DomainEnd).Cdf(target);
            if (watch.Raised() == 0 && std::isfinite(value))
                F = value;
        } catch (const std::exception&) {
            // Nothing: the reference's quantile decides.
        }
    }
    if (keepingLowerEndAnswers)
        kept = LowerEndAnswer{df, target, F};
    return F;
}

} // namespace

std::optional<bool> ModuleCdfAboveAtLowerEnd(Extended df, Extended target, Extended p,
                                             Extended& F) {
    if (!(target < 0))
        return std::nullopt;
    try {
        F = NonCentralTLowerCdf(target, df, -DomainEnd).cdf;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!std::isfinite(F))
        return std::nullopt;
    const Extended allowance = ModuleCdfAllowanceAtLowerEnd(df, F);
    if (F > p + allowance)
        return true;
    if (F < p - allowance)
        return false;
    // Closer still: the module's own Cdf there (40-70 ms natively, where the reference's quantile
    // takes some 30 of them), against its jitter along x alone (NoncentralityErrorBudget.h). Where
    // the allowance is no wider than that threshold nothing is gained; in binary128 (the
    // WebAssembly build) the two differ only by a few 1e-11, both set by the tolerances.
    const Extended threshold = OneCdfThresholdAtLowerEnd(df, target);
    if (!(threshold < allowance))
        return std::nullopt;
    const std::optional<Extended> module = ModuleCdfAtLowerEnd(df, target);
    if (!module)
        return std::nullopt;
    const Extended moduleF = *module;
    if (moduleF - p > threshold) {
        F = moduleF;
        return true;
    }
    if (moduleF - p < -threshold) {
        F = moduleF;
        return false;
    }
    return std::nullopt;
}

std::optional<RootBracket> SearchRootByQuadrature(Extended df, Extended target, Extended p,
                                                  NoncentralitySearchObserver* observer) {
    RootSearch search(df, target, p, observer, true);
    if (!search.QuadratureSuits())
        return std::nullopt;
    return search.Run();
}

LowerEndAnswersKept::LowerEndAnswersKept() {
    keepingLowerEndAnswers = true;
    keptLowerEndAnswer.reset();
}

LowerEndAnswersKept::~LowerEndAnswersKept() {
    keepingLowerEndAnswers = false;
    keptLowerEndAnswer.reset();
}
