// SPDX-License-Identifier: GPL-3.0-or-later
// The page's Compute runs here, off the page's thread, so that the page never freezes and a
// long computation can be cancelled (the page ends this worker and starts another).
// The page builds this worker from the inlined module's text and this script.
/* global createGapscoreCore */
// The page sends the module's bytes first; every later message is one Compute.
let corePromise = null;
const WarmUpReports = 6;

self.onmessage = async (event) => {
    if (event.data.wasmBinary) {
        corePromise = createGapscoreCore({ wasmBinary: event.data.wasmBinary });
        // A few reports at start-up, thrown away: the engine compiles the hot code for speed
        // then (after several runs), rather than during the user's first Compute.
        const core = await corePromise;
        for (let run = 0; run < WarmUpReports; ++run)
            core.ccall('gapscore_compute', 'string', ['string', 'string', 'number'],
                       [['100', '15', '100', '15', '0.6', '30', '80', '104'].join('\x1f'), '', 0]);
        self.postMessage({ ready: true });
        return;
    }
    const core = await corePromise;
    const { id, fields, notes, memoHasLines } = event.data;
    const answer = core.ccall('gapscore_compute', 'string', ['string', 'string', 'number'],
                              [fields.join('\x1f'), notes, memoHasLines ? 1 : 0]);
    self.postMessage({ id, result: JSON.parse(answer) });
};
