// SPDX-License-Identifier: GPL-3.0-or-later
// The access keys the README documents, pressed in each view, and what each must do: a key
// presses the button on screen that carries it, and a key of the other view does nothing at
// all. Driver-neutral, so that every engine's test drives the same table with the engine's own
// chord (Alt in Chromium and WebKitGTK on Linux, Alt+Shift in Firefox) and observations.
// Both views hold a report made before the key, so that a key that erases it shows.
//
// Each row: the view the key is pressed in, the letter, and the outcome:
//   computed               the results are shown, the new report appended to the earlier one
//   data cleared           the eight fields are empty, the worksheet still shown
//   file chooser           the browser's file chooser opens (Open gapscore.txt…)
//   download NAME          a file NAME is downloaded
//   results cleared        the results area is empty, the results still shown
//   returned               the worksheet is shown, the report kept
//   printed                the page asked to print once
//   nothing                nothing at all changes: no button pressed, nothing opened or saved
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

// A report appended to a results area that holds a line already follows this line.
const ReportSeparator = '-'.repeat(36) + '\n';

// The page's state after the key, from the state before it ({view, fields, memo, kept,
// printed}) and the report one Compute of the prepared fields writes. The browser's storage
// always keeps the reports shown: none is lost to a reload.
export function expectedState(outcome, was, report) {
    const appended = (was.memo === '' ? '' : ReportSeparator) + report;
    const after = (() => {
        switch (outcome) {
        case 'computed': return { ...was, view: 'results', memo: was.memo + appended };
        case 'data cleared': return { ...was, fields: Array(was.fields.length).fill('') };
        case 'results cleared': return { ...was, memo: '' };
        case 'returned': return { ...was, view: 'worksheet' };
        case 'printed': return { ...was, printed: was.printed + 1 };
        default: return { ...was };
        }
    })();
    return { ...after, kept: after.memo };
}

// The button the key presses: the one on screen that carries the letter, or none.
const OutcomeButton = {
    'computed': 'cmdCompute',
    'data cleared': 'btnclearData',
    'file chooser': 'cmdOpenData',
    'download gapscore.txt': 'cmdSaveData',
    'download results.txt': 'cmdSaveOutput',
    'results cleared': 'cmdClearResults',
    'returned': 'cmdReturn',
    'printed': 'mnuPrint',
};
export function expectedPresses(outcome) {
    return outcome in OutcomeButton ? [OutcomeButton[outcome]] : [];
}

// What opened or was downloaded: the outcome itself for those that do, nothing otherwise.
export function expectedEvents(outcome) {
    return outcome.startsWith('download') || outcome === 'file chooser' ? [outcome] : [];
}

// Runs in the page once it is prepared, before the key: records every button pressed and
// every call of window.print, whose real dialog is modal. With `fakeFileChooser` (a driver that
// cannot see the browser's file chooser) a click that would open that modal chooser is recorded
// in its place and the chooser left closed.
export function recordPresses(fakeFileChooser) {
    window.printCalls = 0;
    window.print = () => { window.printCalls += 1; };
    window.buttonsPressed = [];
    window.fileChoosers = 0;
    document.addEventListener('click', (event) => {
        const target = event.target;
        if (target.matches('button')) window.buttonsPressed.push(target.id);
        if (fakeFileChooser && target.matches('input[type="file"]')) {
            window.fileChoosers += 1;
            event.preventDefault();
        }
    }, true);
}

// Runs in the page: the state the table's outcomes speak of.
export function accessKeyState() {
    const $ = (id) => document.getElementById(id);
    return {
        view: $('frmTemplate').hidden ? 'results' : 'worksheet',
        fields: [...document.querySelectorAll('#Panel1 input')].map((field) => field.value),
        memo: $('memoResults').value,
        kept: localStorage.getItem('gapscore.reports') ?? '',
        printed: window.printCalls,
    };
}

// Runs in the page: the buttons pressed and the file choosers faked since recordPresses.
export function pressesRecorded() {
    return { buttons: window.buttonsPressed, fileChoosers: window.fileChoosers };
}
