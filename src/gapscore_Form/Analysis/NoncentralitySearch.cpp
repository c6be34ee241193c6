// SPDX-License-Identifier: GPL-3.0-or-later
// The limit search: the reference search step by step, and the same search at the cost of one
// root search. Both run BracketAndBisect; they differ only in how a probe is decided.
//
// Write Q(δ) for the p-quantile of the non-central t with df degrees of freedom and
// non-centrality δ, as the distribution module computes it, and F(δ) = Cdf_δ(target). The
// reference decides every probe by "Q(δ) < target" (or "> target" while bracketing downward),
// each from a full quantile search. Q rises with δ, so for the exact functions that decision is
// "δ < δ*", δ* the root of F(δ) = p (NoncentralityRoot.h). The computed functions carry small
// errors, so the fast search decides by side only probes farther than a margin from δ*
// (NoncentralityErrorBudget.h); a probe inside the margin is decided by one Cdf at the target
// when that is clearly on one side of p, and otherwise by the real quantile on an object set up
// as the reference sets it. Probes run for real, as the reference runs them, at δ = 0 (the
// central t answers there, so Q jumps) and for |δ| beyond DomainEnd (the next doubling ends in
// the distribution's bound error, which must be the reference's error). When anything in the
// root search fails, the reference search runs instead.
//
// The allowed exception (see the header): where the margin is wider than the reference's last
// bracket and the report prints the same text at both ends of it, probes inside it are decided
// by side, except at the domain ends, where the other outcome is the bound error; the root is then
// found by quadrature rather than the series where |δ| is large.
#include "gapscore_Form/Analysis/NoncentralitySearch.h"

#include <cmath>
#include <exception>
#include <optional>

#include "distrib/Distribution.h"
#include "distrib/FloatingPointGuard.h"
#include "distrib/NonCentralTDistribution.h"
#include "gapscore_Form/Analysis/BracketAndBisect.h"
#include "gapscore_Form/Analysis/NoncentralityErrorBudget.h"
#include "gapscore_Form/Analysis/NoncentralityRoot.h"
#include "gapscore_Form/Analysis/NoncentralitySearchObserver.h"

namespace {

using Event = NoncentralitySearchObserver::Event;

// The probes' distribution object, created at the first probe and moved to each new δ as the
// reference moves it, so that a real quantile is the reference's own, bit for bit.
class ProbeDistribution {
public:
    // Created as the reference creates it, so that a bad df fails in the same way.
    explicit ProbeDistribution(Extended df) : df_(df), distribution_(df, FirstProbe) {}

    const tNon_central_t_distribution& At(Extended delta) {
        if (delta != current_) {
            distribution_.SetParameters(df_, delta, 0);
            current_ = delta;
        }
        return distribution_;
    }

private:
    Extended df_;
    tNon_central_t_distribution distribution_;
    Extended current_ = FirstProbe;
};

bool Answer(Extended quantile, Extended target, ProbeQuestion question) {
    return question == ProbeQuestion::QuantileBelowTarget ? quantile < target : quantile > target;
}

Extended StepByStep(Extended df, Extended target, Extended p, NoncentralitySearchTrace& record) {
    ProbeDistribution probes(df);
    return BracketAndBisect(
        [&](Extended delta, ProbeQuestion question) {
            return Answer(probes.At(delta).Quantile(p), target, question);
        },
        record);
}

// The ends of the window in which the value may land under the allowed exception: the printed
// text must be the same at both for the exception to hold.
Extended BelowMargin(const RootBracket& bracket) {
    return bracket.lo.delta - bracket.margin - NoncentralityTolerance;
}
Extended AboveMargin(const RootBracket& bracket) {
    return bracket.hi.delta + bracket.margin + NoncentralityTolerance;
}

bool PrintedAlikeAcross(const RootBracket& bracket, const PrintedNoncentrality& printed) {
    return printed(BelowMargin(bracket)) == printed(AboveMargin(bracket));
}

// The reference's probes decided from the root's bracket: by side beyond the margin, inside it
// by one Cdf, by the allowed exception, or by the real quantile.
class ReplayedProbes {
public:
    ReplayedProbes(Extended df, Extended target, Extended p, const RootBracket& bracket,
                   std::optional<bool> printedAlike, const PrintedNoncentrality& printed,
                   NoncentralitySearchObserver* observer, ProbeDistribution& probes)
        : df_(df), target_(target), p_(p), bracket_(bracket), printedAlike_(printedAlike),
          printed_(printed), observer_(observer), probes_(probes) {}

    bool operator()(Extended delta, ProbeQuestion question) {
        // The quantile lies strictly on one side, so "above" is "not below".
        if (const std::optional<bool> below = QuantileBelowTarget(delta))
            return question == ProbeQuestion::QuantileBelowTarget ? *below : !*below;
        Notice(observer_, Event::ProbeByQuantile);
        return Answer(probes_.At(delta).Quantile(p_), target_, question);
    }

private:
    // Whether the reference's quantile at δ lies below the target, where that is certain
    // without the quantile.
    std::optional<bool> QuantileBelowTarget(Extended delta) {
        // δ = 0 switches to the central t; beyond the domain lies the bound error.
        if (ApproxEqual(delta, 0) || std::fabs(delta) > DomainEnd)
            return std::nullopt;
        if (bracket_.hasHi &&
            delta >= bracket_.hi.delta + (bracket_.hiClear ? 0 : bracket_.margin)) {
            Notice(observer_, Event::ProbeBySide);
            return false;
        }
        if (bracket_.hasLo &&
            delta <= bracket_.lo.delta - (bracket_.loClear ? 0 : bracket_.margin)) {
            Notice(observer_, Event::ProbeBySide);
            return true;
        }
        Notice(observer_, Event::MarginProbe);
        // At the domain end the other outcome is the bound error, not a nearby value, so the
        // printed text cannot decide there; the chi mixture does where the module's Cdf lies
        // clearly on one side of p (a few hundred terms where one module Cdf takes 40-70 ms),
        // and closer the module's own Cdf there against its jitter along x.
        if (std::fabs(delta) == DomainEnd) {
            Extended F = 0;
            const std::optional<bool> above =
                delta < 0 ? ModuleCdfAboveAtLowerEnd(df_, target_, p_, F) : std::nullopt;
            if (above) {
                Notice(observer_, Event::BoundDecision);
                return *above;
            }
            return ByOneCdf(delta);
        }
        // The allowed exception first: where it holds, the side decides without any Cdf (one
        // Cdf costs milliseconds where the margin is this wide).
        if (PrintedAlike()) {
            Notice(observer_, Event::PrintedException);
            return delta < (bracket_.lo.delta + bracket_.hi.delta) / 2;
        }
        return ByOneCdf(delta);
    }

    // Inside the margin: one Cdf at the target decides where it lies clearly on one side of p.
    std::optional<bool> ByOneCdf(Extended delta) {
        Extended F;
        {
            // The Cdf's flags, or its error, mean nothing here: the real quantile then decides.
            tFloatingPointFaultWatch watch;
            try {
                F = probes_.At(delta).Cdf(target_);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }
        const Extended threshold = OneCdfThreshold(delta, df_);
        if (F - p_ > threshold) {
            Notice(observer_, Event::ProbeByOneCdf);
            return true;
        }
        if (F - p_ < -threshold) {
            Notice(observer_, Event::ProbeByOneCdf);
            return false;
        }
        Notice(observer_, Event::MarginQuantile);
        return std::nullopt;
    }

    // Whether the allowed exception holds: decided once, when first needed.
    bool PrintedAlike() {
        if (!printedAlike_) {
            printedAlike_ = false;
            if (printed_ && bracket_.ClosedWithinMargins() &&
                MarginAllowsException(bracket_.margin)) {
                tFloatingPointFaultWatch watch;
                printedAlike_ = PrintedAlikeAcross(bracket_, printed_);
            }
        }
        return *printedAlike_;
    }

    Extended df_, target_, p_;
    const RootBracket& bracket_;
    std::optional<bool> printedAlike_; // not yet known while empty
    const PrintedNoncentrality& printed_;
    NoncentralitySearchObserver* observer_;
    ProbeDistribution& probes_;
};

// The root that decides the probes, and whether the allowed exception is already known to hold
// (the quadrature's root is used only where it does). Nothing when the root cannot be found.
struct Root {
    RootBracket bracket;
    std::optional<bool> printedAlike;
};

std::optional<Root> FindRoot(Extended df, Extended target, Extended p,
                             const PrintedNoncentrality& printed,
                             NoncentralitySearchObserver* observer) {
    // The root search's own arithmetic (erfc in a far tail, for one) may raise flags that mean
    // nothing to anyone.
    tFloatingPointFaultWatch watch;
    if (printed) {
        try {
            if (const auto found = SearchRootByQuadrature(df, target, p, observer)) {
                if (found->ClosedWithinMargins() && PrintedAlikeAcross(*found, printed))
                    return Root{*found, true};
            }
        } catch (const std::exception&) {
            // The series root search below decides.
        }
    }
    try {
        return Root{SearchRoot(df, target, p, observer), std::nullopt};
    } catch (const std::exception&) {
        // An error of the distribution where the reference may never look.
        return std::nullopt;
    }
}

} // namespace

Extended FindNoncentralityStepByStep(Extended df, Extended target, Extended p,
                                     NoncentralitySearchTrace* trace) {
    NoncentralitySearchTrace local;
    return StepByStep(df, target, p, trace != nullptr ? *trace : local);
}

Extended FindNoncentrality(Extended df, Extended target, Extended p,
                           NoncentralitySearchTrace* trace, const PrintedNoncentrality& printed,
                           NoncentralitySearchObserver* observer) {
    NoncentralitySearchTrace local;
    NoncentralitySearchTrace& record = trace != nullptr ? *trace : local;
    ProbeDistribution probes(df); // first, so that a bad df fails as the reference's does
    const LowerEndAnswersKept kept;

    const std::optional<Root> root = FindRoot(df, target, p, printed, observer);
    if (!root) {
        // The reference search decides everything, errors included.
        Notice(observer, Event::ReferenceFallback);
        return StepByStep(df, target, p, record);
    }
    return BracketAndBisect(
        ReplayedProbes(df, target, p, root->bracket, root->printedAlike, printed, observer, probes),
        record);
}
