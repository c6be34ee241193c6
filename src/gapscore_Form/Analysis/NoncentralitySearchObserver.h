// SPDX-License-Identifier: GPL-3.0-or-later
// What the fast limit search did, told to whoever asks: the verification program and the
// benchmarks count it. Compute passes no observer and pays a null test per event.
#pragma once

class NoncentralitySearchObserver {
public:
    enum class Event {
        RootCdf,          // a distribution function evaluation of the root search
        Quadrature,       // an evaluation of the quadrature, where it stood in for one
        BoundDecision,    // the side of the domain end settled without the module's Cdf
        ProbeBySide,      // a probe decided by its side of the root
        ProbeByOneCdf,    // a probe inside the margin decided by one Cdf at the target
        ProbeByQuantile,  // a probe evaluated as the reference does (real quantile)
        MarginProbe,      // a probe that fell inside the margin
        MarginQuantile,   // of those, one that needed the real quantile
        PrintedException, // of those, one decided by side because the print cannot differ
        ReferenceFallback // the root search failed; the reference search ran instead
    };
    virtual void Notice(Event event) = 0;

protected:
    ~NoncentralitySearchObserver() = default;
};

// Tells observer, when there is one.
inline void Notice(NoncentralitySearchObserver* observer,
                   NoncentralitySearchObserver::Event event) {
    if (observer != nullptr)
        observer->Notice(event);
}

// The events counted.
class NoncentralitySearchCounts final : public NoncentralitySearchObserver {
public:
    int rootCdfCalls = 0;
    int quadratureCalls = 0;
    int boundDecisions = 0;
    int probesBySide = 0;
    int probesByOneCdf = 0;
    int probesByQuantile = 0;
    int marginProbes = 0;
    int marginQuantiles = 0;
    int printedExceptions = 0;
    bool usedReference = false;

    void Notice(Event event) override {
        switch (event) {
        case Event::RootCdf:
            ++rootCdfCalls;
            break;
        case Event::Quadrature:
            ++quadratureCalls;
            break;
        case Event::BoundDecision:
            ++boundDecisions;
            break;
        case Event::ProbeBySide:
            ++probesBySide;
            break;
        case Event::ProbeByOneCdf:
            ++probesByOneCdf;
            break;
        case Event::ProbeByQuantile:
            ++probesByQuantile;
            break;
        case Event::MarginProbe:
            ++marginProbes;
            break;
        case Event::MarginQuantile:
            ++marginQuantiles;
            break;
        case Event::PrintedException:
            ++printedExceptions;
            break;
        case Event::ReferenceFallback:
            usedReference = true;
            break;
        }
    }
};
