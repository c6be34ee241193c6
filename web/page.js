// SPDX-License-Identifier: GPL-3.0-or-later
// The worksheet page: the eight fields, the notes, Compute in a Web Worker, the results area,
// and the normative values kept in the browser. The keystroke rules, the field checks, the
// analysis, the report and the normative data file's text are the desktop program's own C++
// routines, compiled to WebAssembly (the inlined module); this script only wires them to the page.
/* global createGapscoreCore */
'use strict';

(async () => {
    const $ = (id) => document.getElementById(id);
    const FieldIds = ['txtInput1', 'txtInput2', 'txtInput3', 'txtInput4', 'txtInput5',
                      'txtInput6', 'txtInput7', 'txtinput8'];
    const fields = FieldIds.map($);
    const NormativeFieldCount = 6;
    const PatientFirstField = 6; // field 7, the individual's score on Test X
    const StorageKey = 'gapscore.normative-data'; // the text of a gapscore.txt
    const LargestDataFile = 1024 * 1024;
    const BusyIndicatorDelayMs = 150;
    const FieldSeparator = '\x1f';

    const PaperSentence =
        'This program accompanies a published journal article on the abnormality of ' +
        "differences between an individual's scores on two tests, which describes the methods " +
        'used here.';
    const DescriptionBody =
        'The program compares the discrepancy between scores on two tests observed for an ' +
        'individual with the mean discrepancy in a normative or control sample. It also ' +
        "provides a point estimate of the abnormality of the individual's discrepancy -i.e. it " +
        'estimates the percentage of the population that would obtain a more extreme ' +
        'discrepancy.  It then provides 95% confidence limits on this percentage. The normative ' +
        'sample data are saved to file. These data are read back in to the program when it is ' +
        're-run for use with additional individuals.  If you want to enter new normative data ' +
        'then click on "Clear Data".';

    // The module's bytes, inlined as base64: given to the loader, which then fetches nothing.
    const wasmBinary = Uint8Array.from(atob($('coreWasm').textContent.trim()),
                                       (ch) => ch.charCodeAt(0));
    const core = await createGapscoreCore({ wasmBinary });
    const call = (name, types, args) => JSON.parse(core.ccall(name, 'string', types, args));
    const callText = (name, types, args) => core.ccall(name, 'string', types, args);

    // ---- message boxes and the beep ----------------------------------------------------------
    const box = $('messageBox');
    let restoringFocus = false; // a box gives the focus back: no selecting on focus then
    let audio = null;
    function beep() {
        try {
            audio = audio || new AudioContext();
            const tone = audio.createOscillator();
            const gain = audio.createGain();
            tone.frequency.value = 880;
            gain.gain.value = 0.08;
            tone.connect(gain).connect(audio.destination);
            tone.start();
            tone.stop(audio.currentTime + 0.09);
        } catch {
            // No sound device: the box still says it.
        }
    }
    // A modal box; the message keeps the program's carriage returns, shown as line breaks.
    // Resolves when closed; the focus then goes to `focusAfter` (the control that had it).
    function showMessage(title, text, focusAfter = document.activeElement) {
        return new Promise((resolve) => {
            $('messageTitle').textContent = title;
            $('messageText').textContent = text.replace(/\r\n?/g, '\n');
            box.setAttribute('role', 'alertdialog');
            // The control gets its focus back with its caret and selection as they were.
            const selection = focusAfter && 'selectionStart' in focusAfter
                ? [focusAfter.selectionStart, focusAfter.selectionEnd] : null;
            box.addEventListener('close', () => {
                if (focusAfter && typeof focusAfter.focus === 'function') {
                    restoringFocus = true;
                    focusAfter.focus();
                    restoringFocus = false;
                    if (selection) focusAfter.setSelectionRange(selection[0], selection[1]);
                }
                resolve();
            }, { once: true });
            box.showModal();
            $('messageOk').focus();
        });
    }
    $('messageOk').addEventListener('click', () => box.close());
    async function showDialogs(answer, focusAfter) {
        if (answer.beep) beep();
        for (const text of answer.warnings || []) await showMessage('Warning', text, focusAfter);
        for (const text of answer.errors || []) await showMessage('Error', text, focusAfter);
    }

    // ---- the worksheet's texts ---------------------------------------------------------------
    const texts = call('gapscore_texts', [], []);
    $('worksheetTitle').textContent = texts.title;
    document.title = texts.title;
    $('DescripFld').textContent = PaperSentence + ' ' + DescriptionBody;
    texts.captions.forEach((caption, k) => { $(`Label${k + 1}`).textContent = caption; });

    // ---- keystroke rules (the desktop's FilterNumericKey and LimitInputLength) ---------------
    for (const field of fields) {
        field.addEventListener('beforeinput', async (event) => {
            if (event.inputType !== 'insertText' || !event.data) return;
            for (const ch of event.data) {
                const code = ch.codePointAt(0);
                // Beyond one byte nothing can make up a number: 128 stands for any of them.
                const answer = call('gapscore_filter_key', ['number'], [code > 255 ? 128 : code]);
                if (!answer.accepted) {
                    event.preventDefault();
                    await showDialogs(answer, field);
                    return;
                }
            }
        });
        field.addEventListener('keyup', async (event) => {
            if (event.ctrlKey || event.altKey || event.metaKey) return;
            if ([...field.value].length <= 6) return;
            const answer = call('gapscore_limit_length', ['string'], [field.value]);
            await showDialogs(answer, field);
            field.value = answer.text;
            field.select();
        });
    }
    // A field that gains the focus from the keyboard has its text selected, as on the desktop.
    for (const field of fields)
        field.addEventListener('focus', () => { if (!restoringFocus) field.select(); });

    // ---- the normative values in the browser's storage ---------------------------------------
    function storage() {
        try {
            return window.localStorage;
        } catch {
            return null; // storage switched off: the page works, it only forgets
        }
    }
    function fileTextOfFields() {
        return callText('gapscore_normative_file_text', ['string'],
                        [fields.map((f) => f.value).join(FieldSeparator)]);
    }
    // Fills fields 1 to 6 from a gapscore.txt text, as the desktop program's start-up does.
    async function restoreFrom(content, focusAfter) {
        const answer = call('gapscore_read_normative', ['string'], [content]);
        for (let k = 0; k < NormativeFieldCount; ++k)
            fields[k].value = k < answer.values.length ? answer.values[k] : '';
        if (answer.error) await showMessage('Error', answer.error, focusAfter);
    }
    function focusWorksheet() {
        const target = fields[0].value === '' ? fields[0] : fields[PatientFirstField];
        target.focus();
        target.select();
    }

    // ---- Compute in a worker -----------------------------------------------------------------
    const workerSource = new Blob([$('coreScript').textContent, '\n',
                                   $('workerScript').textContent], { type: 'text/javascript' });
    const workerUrl = URL.createObjectURL(workerSource);
    let worker = null;
    let pending = null; // { id, resolve }
    let nextId = 1;
    function startWorker() {
        worker = new Worker(workerUrl);
        worker.postMessage({ wasmBinary });
        worker.onmessage = (event) => {
            if (event.data.ready || !pending || event.data.id !== pending.id) return;
            const { resolve } = pending;
            pending = null;
            resolve(event.data.result);
        };
    }
    startWorker();

    function runInWorker(message) {
        return new Promise((resolve) => {
            pending = { id: nextId++, resolve };
            worker.postMessage({ ...message, id: pending.id });
        });
    }
    function cancelComputation() {
        if (!pending) return;
        const { resolve } = pending;
        pending = null;
        worker.terminate();
        startWorker();
        resolve(null);
    }
    $('cmdCancel').addEventListener('click', cancelComputation);
    document.addEventListener('keydown', (event) => {
        if (event.key === 'Escape' && pending) cancelComputation();
    });

    const memo = $('memoResults');
    function memoLines() {
        const text = memo.value.replace(/\r\n?/g, '\n');
        if (text === '') return [];
        const lines = text.split('\n');
        if (lines[lines.length - 1] === '') lines.pop();
        return lines;
    }
    function appendLines(lines) {
        let added = '';
        if (memo.value !== '' && !memo.value.endsWith('\n')) added += '\n';
        for (const line of lines) added += line + '\n';
        memo.value += added;
        memo.scrollTop = memo.scrollHeight;
    }
    function notesLines() {
        const notes = $('memoComments').value.replace(/\r\n?/g, '\n');
        return notes;
    }

    let computing = false;
    async function compute() {
        if (computing) return;
        const started = performance.now();
        const fieldTexts = fields.map((f) => f.value);
        const check = call('gapscore_check_fields', ['string'], [fieldTexts.join(FieldSeparator)]);
        if (check.field >= 0) {
            const bad = fields[check.field];
            await showDialogs(check, bad);
            bad.focus();
            bad.select();
            return;
        }
        // As Compute saves the data file: after the checks, before any result is computed.
        const store = storage();
        if (store) {
            try {
                store.setItem(StorageKey, fileTextOfFields());
            } catch {
                // A full or refused storage loses only the convenience of the next visit.
            }
        }
        computing = true;
        $('cmdCompute').disabled = true;
        document.body.setAttribute('aria-busy', 'true');
        const busyTimer = setTimeout(() => { $('busy').hidden = false; }, BusyIndicatorDelayMs);
        const result = await runInWorker({ fields: fieldTexts, notes: notesLines(),
                                           memoHasLines: memoLines().length > 0 });
        clearTimeout(busyTimer);
        $('busy').hidden = true;
        document.body.removeAttribute('aria-busy');
        $('cmdCompute').disabled = false;
        computing = false;
        if (result === null) {
            $('cmdCompute').focus();
            return; // cancelled
        }
        await showDialogs(result, $('cmdCompute'));
        if (result.lines.length === 0) return;
        $('frmTemplate').hidden = true;
        $('frmTemplateResults').hidden = false;
        $('resultsTitle').textContent = result.caption;
        document.title = result.caption;
        appendLines(result.lines);
        $('cmdReturn').focus();
        // For measurements: from the press of Compute to the report in the results area.
        window.gapscoreComputeMs = performance.now() - started;
    }
    $('cmdCompute').addEventListener('click', compute);

    $('btnclearData').addEventListener('click', () => {
        for (const field of fields) field.value = '';
        $('memoComments').value = '';
        const store = storage();
        if (store) {
            try { store.removeItem(StorageKey); } catch { /* nothing to forget */ }
        }
        fields[0].focus();
    });

    // ---- files -------------------------------------------------------------------------------
    function download(name, bytes) {
        const url = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
        const link = document.createElement('a');
        link.href = url;
        link.download = name;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(url), 10000);
    }
    $('cmdSaveData').addEventListener('click', () => download('gapscore.txt', fileTextOfFields()));
    $('cmdOpenData').addEventListener('click', () => $('fileOpenData').click());
    $('fileOpenData').addEventListener('change', async () => {
        const file = $('fileOpenData').files[0];
        $('fileOpenData').value = '';
        if (!file) return;
        if (file.size > LargestDataFile) {
            await showMessage('Error', `The normative data could not be read from ${file.name}: ` +
                              'it is larger than 1 MiB.', $('cmdOpenData'));
            return;
        }
        await restoreFrom(await file.text(), $('cmdOpenData'));
        focusWorksheet();
    });

    // ---- results -----------------------------------------------------------------------------
    $('cmdSaveOutput').addEventListener('click', () => {
        const text = memoLines().map((line) => line + '\r\n').join('');
        download('results.txt', new TextEncoder().encode(text));
    });
    $('cmdClearResults').addEventListener('click', () => { memo.value = ''; memo.focus(); });
    $('cmdReturn').addEventListener('click', () => {
        $('frmTemplateResults').hidden = true;
        $('frmTemplate').hidden = false;
        document.title = texts.title;
        focusWorksheet();
    });
    // Printing shows only the report (the print style sheet), each line as it stands.
    window.addEventListener('beforeprint', () => { $('printReport').textContent = memo.value; });
    $('mnuPrint').addEventListener('click', () => {
        $('printReport').textContent = memo.value;
        window.print();
    });

    // ---- start -------------------------------------------------------------------------------
    const store = storage();
    const saved = store ? store.getItem(StorageKey) : null;
    $('loading').hidden = true;
    if (saved !== null) await restoreFrom(saved, fields[0]);
    focusWorksheet();
    window.gapscoreReadyMs = performance.now(); // since the navigation began
    document.documentElement.dataset.ready = 'true';
})();
