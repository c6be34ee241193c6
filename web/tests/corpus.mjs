// SPDX-License-Identifier: GPL-3.0-or-later
// A seeded random corpus of worksheet inputs: eight field texts of at most six characters
// each, mostly valid, with the worked example, extremes and a share of texts the checks refuse.

// Mulberry32: a small seeded generator, so that a seed gives the same corpus everywhere.
export function seededRandom(seed) {
    let a = seed >>> 0;
    return () => {
        a = (a + 0x6d2b79f5) >>> 0;
        let t = a;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

// A number written in at most six characters, with up to `decimals` decimals.
function numberText(random, low, high, maxDecimals) {
    for (;;) {
        const decimals = Math.floor(random() * (maxDecimals + 1));
        const value = low + random() * (high - low);
        let text = value.toFixed(decimals);
        if (text.startsWith('0.') && random() < 0.3) text = text.slice(1);
        if (text.startsWith('-0.') && random() < 0.3) text = '-' + text.slice(2);
        if (text.length <= 6) return text;
    }
}

function pick(random, list) {
    return list[Math.floor(random() * list.length)];
}

export const WorkedExample = ['100', '15', '100', '15', '0.6', '30', '80', '104'];

// Texts the field checks refuse, and odd but valid ones.
const OddTexts = ['', '-', '.', '1-2..3', '--1', '1.2.3', '-0', '0', '-.5', '007', '2.', '999999',
                  '-99999', '.00001'];

export function randomInput(random) {
    const scale = pick(random, [1, 10, 100, 1000, 10000]);
    const meanX = numberText(random, -scale, scale, 3);
    const meanY = numberText(random, -scale, scale, 3);
    const sdX = numberText(random, 0.001, scale, 3);
    const sdY = numberText(random, 0.001, scale, 3);
    const r = pick(random, [
        () => numberText(random, -0.999, 0.999, 3),
        () => numberText(random, 0.9, 0.99999, 5),
        () => numberText(random, -0.99999, -0.9, 5),
        () => pick(random, ['0', '.5', '-.5', '.99999', '-.9999']),
    ])();
    const n = pick(random, [
        () => String(3 + Math.floor(random() * 30)),
        () => String(3 + Math.floor(random() * 1000)),
        () => String(3 + Math.floor(random() * 999997)),
        () => String(Math.floor(10 ** (0.5 + random() * 5.5))),
    ])();
    const spread = Math.max(Number(sdX), Number(sdY)) * pick(random, [1, 3, 10, 100]);
    const scoreX = numberText(random, Number(meanX) - spread, Number(meanX) + spread, 2);
    const scoreY = numberText(random, Number(meanY) - spread, Number(meanY) + spread, 2);
    const fields = [meanX, sdX, meanY, sdY, r, n, scoreX, scoreY];
    // About one input in twenty has one odd or refused text somewhere.
    if (random() < 0.05) fields[Math.floor(random() * 8)] = pick(random, OddTexts);
    return fields;
}

export function randomCorpus(count, seed) {
    const random = seededRandom(seed);
    const corpus = [WorkedExample];
    while (corpus.length < count) corpus.push(randomInput(random));
    return corpus;
}
