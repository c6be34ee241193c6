// SPDX-License-Identifier: GPL-3.0-or-later
// The access keys the README documents, pressed in each view, and what each must do: a key
// presses the button on screen that carries it, and a key of the other view does nothing at
// all. Driver-neutral, so that every engine's test can drive the same table: the chord is the
// engine's (Alt in Chromium on Linux, Alt+Shift in Firefox), the observations its own.
//
// Each row: the view the key is pressed in, the letter, and the outcome:
//   computed               the results are shown holding the one new report
//   data cleared           the eight fields are empty, the worksheet still shown
//   file chooser           the browser's file chooser opens (Open gapscore.txt…)
//   download NAME          a file NAME is downloaded
//   results cleared        the results area is empty, the results still shown
//   returned               the worksheet is shown, the report kept
//   printed                the page asked to print once
//   nothing                nothing at all changes and nothing opens or downloads
export const AccessKeyTable = [
    ['worksheet', 'c', 'computed'],
    ['worksheet', 'l', 'data cleared'],
    ['worksheet', 'o', 'file chooser'],
    ['worksheet', 'g', 'download gapscore.txt'],
    ['worksheet', 's', 'nothing'],
    ['worksheet', 'r', 'nothing'],
    ['worksheet', 'p', 'nothing'],
    ['results', 's', 'download results.txt'],
    ['results', 'c', 'results cleared'],
    ['results', 'r', 'returned'],
    ['results', 'p', 'printed'],
    ['results', 'l', 'nothing'],
    ['results', 'o', 'nothing'],
    ['results', 'g', 'nothing'],
];

// The page's state after the key, from the state before it ({view, fields, memo, printed})
// and the report one Compute of the prepared fields writes.
export function expectedState(outcome, was, report) {
    switch (outcome) {
    case 'computed': return { ...was, view: 'results', memo: report };
    case 'data cleared': return { ...was, fields: Array(was.fields.length).fill('') };
    case 'results cleared': return { ...was, memo: '' };
    case 'returned': return { ...was, view: 'worksheet' };
    case 'printed': return { ...was, printed: was.printed + 1 };
    default: return { ...was };
    }
}

// What opened or was downloaded: the outcome itself for those that do, nothing otherwise.
export function expectedEvents(outcome) {
    return outcome.startsWith('download') || outcome === 'file chooser' ? [outcome] : [];
}

// Runs in the page: the state the table's outcomes speak of. Printing is recorded by a
// replaced window.print (the real one opens the browser's modal dialog).
export function accessKeyState() {
    const $ = (id) => document.getElementById(id);
    return {
        view: $('frmTemplate').hidden ? 'results' : 'worksheet',
        fields: [...document.querySelectorAll('#Panel1 input')].map((field) => field.value),
        memo: $('memoResults').value,
        printed: window.printCalls,
    };
}
