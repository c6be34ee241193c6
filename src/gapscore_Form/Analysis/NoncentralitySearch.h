// SPDX-License-Identifier: GPL-3.0-or-later
// The search for the non-centrality δ whose p-quantile of the non-central t with df degrees of
// freedom equals a target: the confidence limits of the report.
//
// Two searches with one result. FindNoncentralityStepByStep is the reference: it brackets by
// doubling and bisects to a width below 1e-6, evaluating a full quantile at every probe.
// FindNoncentrality finds the root δ* of Cdf_δ(target) = p once, then replays the very same
// probes, deciding each by its side of δ* and evaluating the real quantile only for probes so
// close to δ* that the reference's own rounding could decide them either way. It returns the
// reference's value bit for bit and raises its errors with the same messages. Both run the one
// skeleton of doublings and bisection (BracketAndBisect.h), each with its own way of deciding a
// probe, so the replay cannot drift from the reference.
#pragma once

#include <functional>
#include <string>

#include "distrib/Extended.h"
#include "gapscore_Form/Analysis/NoncentralitySearchTrace.h"

// How the fast search decided its probes, for the verification program and the benchmarks
// (NoncentralitySearchObserver.h); Compute passes none.
class NoncentralitySearchObserver;

// The reference: bracket by doubling, then bisection to a width below 1e-6; the last midpoint.
// Errors of the distribution (EArgumentError, EFloatingPointError) pass through unchanged.
Extended FindNoncentralityStepByStep(Extended df, Extended target, Extended p,
                                     NoncentralitySearchTrace* trace = nullptr);

// How a non-centrality ends up in the report: the printed text (and anything else the reader
// sees, such as warnings) for a δ. Two δ with the same text give the same report.
using PrintedNoncentrality = std::function<std::string(Extended delta)>;

// The same value, bit for bit, and the same errors, at the cost of about one root search.
//
// One exception, only when `printed` is given: where the margin around the root is wider than
// the reference's last bracket (1e-6), probes inside it whose one Cdf cannot decide would each
// need a real quantile (seconds each where |δ| runs into the thousands). When `printed` gives the
// same text at both ends of the margin, such probes are decided by their side of the root
// instead: the value may then differ from the reference's in its last digits, the printed text
// cannot. Without `printed` the reference's value is returned bit for bit.
Extended FindNoncentrality(Extended df, Extended target, Extended p,
                           NoncentralitySearchTrace* trace = nullptr,
                           const PrintedNoncentrality& printed = nullptr,
                           NoncentralitySearchObserver* observer = nullptr);
