// The page's Compute runs here, off the page's thread, so that the page never freezes and a
// long computation can be cancelled (the page ends this worker and starts another).
// The page builds this worker from the inlined module's text and this script.
/* global createGapscoreCore */
const corePromise = createGapscoreCore();

self.onmessage = async (event) => {
    const core = await corePromise;
    const { id, fields, notes, memoHasLines } = event.data;
    const answer = core.ccall('gapscore_compute', 'string', ['string', 'string', 'number'],
                              [fields.join('\x1f'), notes, memoHasLines ? 1 : 0]);
    self.postMessage({ id, result: JSON.parse(answer) });
};
// One report at start-up, thrown away: the engine compiles the hot code for speed then,
// rather than during the user's first Compute.
corePromise.then((core) => {
    core.ccall('gapscore_compute', 'string', ['string', 'string', 'number'],
               [['100', '15', '100', '15', '0.6', '30', '80', '104'].join('\x1f'), '', 0]);
    self.postMessage({ ready: true });
});
