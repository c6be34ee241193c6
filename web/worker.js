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
corePromise.then(() => self.postMessage({ ready: true }));
