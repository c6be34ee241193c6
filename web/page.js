// SPDX-License-Identifier: GPL-3.0-or-later
// The worksheet page: the eight fields, the notes, Compute in a Web Worker, the results area,
// and the normative values kept in the browser. The keystroke rules, the field checks, the
// analysis, the report and the normative data file's text are the desktop program's own C++
// routines, compiled to WebAssembly (the inlined module); this script only wires them to the page.
// Every text the page shows and every rule it obeys (lengths, sizes, the control sample's
// fields) comes from the core (gapscore_texts): this script holds only the page's behaviour.
/* global createGapscoreCore */
'use strict';

// Any failure of the start is shown on the page, in the place of "Loading…". This is the one
// text the page holds itself: the core that holds the others may be what failed to start.
function showStartFailure(error) {
    const status = document.getElementById('loading');
    status.textContent = 'The page could not start: ' +
        (error && error.message ? error.message : String(error)) +
        '. Reload the page; if this persists, use the desktop program.';
    status.setAttribute('role', 'alert');
    status.classList.add('failure');
    status.hidden = false;
}

(async () => {
    const $ = (id) => document.getElementById(id);
    const FieldIds = ['txtInput1', 'txtInput2', 'txtInput3', 'txtInput4', 'txtInput5',
                      'txtInput6', 'txtInput7', 'txtinput8'];
    const fields = FieldIds.map($);
    const StorageKey = 'gapscore.normative-data'; // the text of a gapscore.txt
    const ReportsKey = 'gapscore.reports'; // the results area's text
    const ViewKey = 'gapscore.view'; // 'results' while the results are shown
    const BusyIndicatorDelayMs = 150;
    const FieldSeparator = '\x1f';

    // The module's bytes, inlined as base64: given to the loader, which then fetches nothing.
    const wasmBinary = Uint8Array.from(atob($('coreWasm').textContent.trim()),
                                       (ch) => ch.charCodeAt(0));
    const core = await createGapscoreCore({ wasmBinary });
    // Calls an exported routine. Texts and bytes are handed over in the module's heap, never
    // on its small stack, so that no text is too long to pass (a pasted or stored text of
    // millions of characters included). A Uint8Array goes as its address and its length.
    function callText(name, args) {
        const types = [];
        const values = [];
        const owned = [];
        try {
            for (const arg of args) {
                if (typeof arg === 'string') {
                    const size = core.lengthBytesUTF8(arg) + 1;
                    const address = core._malloc(size);
                    owned.push(address);
                    core.stringToUTF8(arg, address, size);
                    types.push('number');
                    values.push(address);
                } else if (arg instanceof Uint8Array) {
                    const address = core._malloc(Math.max(arg.length, 1));
                    owned.push(address);
                    core.writeArrayToMemory(arg, address);
                    types.push('number', 'number');
                    values.push(address, arg.length);
                } else {
                    types.push('number');
                    values.push(arg);
                }
            }
            return core.ccall(name, 'string', types, values);
        } finally {
            for (const address of owned) core._free(address);
        }
    }
    const call = (name, ...args) => JSON.parse(callText(name, args));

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
        for (const text of answer.warnings || []) {
            await showMessage(texts.warningTitle, text, focusAfter);
        }
        for (const text of answer.errors || []) await showMessage(texts.errorTitle, text, focusAfter);
    }

    // ---- the worksheet's texts ---------------------------------------------------------------
    const texts = call('gapscore_texts');
    // The leading fields are the control sample; the first after them is the individual's
    // score on Test X.
    const PatientFirstField = texts.normativeFieldCount;
    $('worksheetTitle').textContent = texts.title;
    document.title = texts.title;
    $('DescripFld').textContent = texts.description;
    $('DescripFld').setAttribute('aria-label', texts.descriptionLabel);
    texts.captions.forEach((caption, k) => { $(`Label${k + 1}`).textContent = caption; });
    $('lblComments').textContent = texts.notesCaption;
    $('memoComments').maxLength = texts.notesMaxLength;
    $('resultsTitle').textContent = texts.resultsCaption;
    $('memoResults').setAttribute('aria-label', texts.reportLabel);
    $('busyText').textContent = texts.busy;
    $('messageTitle').textContent = texts.warningTitle;
    // A control's caption marks its access key with '&': the key is underlined, and only the
    // buttons of the view on screen carry it (showView).
    for (const [id, caption] of Object.entries(texts.controls)) {
        const element = $(id);
        const mark = caption.indexOf('&');
        element.textContent = '';
        if (mark < 0 || mark + 1 >= caption.length) {
            element.textContent = caption;
            continue;
        }
        const key = document.createElement('u');
        key.textContent = caption[mark + 1];
        element.append(caption.slice(0, mark), key, caption.slice(mark + 2));
        element.dataset.accesskey = caption[mark + 1].toLowerCase();
    }

    // ---- keystroke rules (the desktop's FilterNumericKey and LimitInputLength) ---------------
    // A typed character is judged before it is inserted; the length rule follows when the key
    // is released. Text that arrives at once (a paste, a drop, an input method's or a phone
    // keyboard's text of several characters, a replacement) is judged as the desktop judges a
    // paste: the blanks and line ends around it dropped, any refused character refusing it
    // whole with the keystroke's message, and the six-character rule at once.
    const lengthOf = (text) => [...text].length;
    async function limitLengthNow(field) {
        if (lengthOf(field.value) <= texts.fieldMaxLength) return;
        const answer = call('gapscore_limit_length', field.value);
        await showDialogs(answer, field);
        field.value = answer.text;
        field.select();
        remember(field);
    }
    // The text and selection each field had before the change being made.
    const before = new Map();
    function remember(field) {
        before.set(field, { value: field.value, start: field.selectionStart,
                            end: field.selectionEnd });
    }
    // The span of `now` that an edit inserted into `was`, the caret standing after it (as the
    // desktop's worksheet finds it).
    function insertedSpan(was, now, caret) {
        const grown = now.length - was.length;
        if (grown > 0 && caret >= grown && caret <= now.length &&
            now.slice(0, caret - grown) === was.slice(0, caret - grown) &&
            now.slice(caret) === was.slice(caret - grown))
            return [caret - grown, caret];
        const shorter = Math.min(was.length, now.length);
        let prefix = 0;
        while (prefix < shorter && was[prefix] === now[prefix]) ++prefix;
        let suffix = 0;
        while (suffix < shorter - prefix &&
               was[was.length - 1 - suffix] === now[now.length - 1 - suffix]) ++suffix;
        return [prefix, now.length - suffix];
    }
    // The paste rule; a null character, which would end the text on its way to the core, is
    // handed over as another character the rule refuses.
    const filterPaste = (text) => call('gapscore_filter_paste', text.replaceAll('\0', '\uFFFD'));
    // Inserts a pasted text over the selection, as judged.
    async function pasteInto(field, text) {
        const answer = filterPaste(text);
        if (!answer.accepted) {
            await showDialogs(answer, field);
            return;
        }
        if (answer.text === '') return; // only blanks or line ends: nothing is inserted
        field.setRangeText(answer.text, field.selectionStart, field.selectionEnd, 'end');
        remember(field);
        await limitLengthNow(field);
    }
    // Judges what reached the field since `before` other than by a judged keystroke.
    async function judgeArrived(field) {
        const was = before.get(field) || { value: '', start: 0, end: 0 };
        const now = field.value;
        const [start, end] = insertedSpan(was.value, now, field.selectionEnd);
        const inserted = now.slice(start, end);
        remember(field);
        if (inserted === '') return; // a deletion
        const answer = filterPaste(inserted);
        if (!answer.accepted) {
            field.value = was.value;
            field.setSelectionRange(was.start, was.end);
            remember(field);
            await showDialogs(answer, field);
            return;
        }
        if (answer.text !== inserted) {
            field.value = now.slice(0, start) + answer.text + now.slice(end);
            field.setSelectionRange(start + answer.text.length, start + answer.text.length);
            remember(field);
        }
        await limitLengthNow(field);
    }
    for (const field of fields) {
        let composing = false;
        let keystroke = false; // the change under way is one typed character, judged already
        let keyDown = false; // a key is down in the field: its release applies the length rule
        field.addEventListener('keydown', () => { keyDown = true; });
        field.addEventListener('blur', () => { keyDown = false; });
        field.addEventListener('beforeinput', async (event) => {
            if (composing) return;
            remember(field);
            keystroke = false;
            if (event.inputType !== 'insertText' || !event.data) return;
            const characters = [...event.data];
            if (characters.length !== 1) return; // several at once: judged as a paste
            const code = characters[0].codePointAt(0);
            // Beyond one byte nothing can make up a number: 128 stands for any of them.
            const answer = call('gapscore_filter_key', code > 255 ? 128 : code);
            if (!answer.accepted) {
                event.preventDefault();
                await showDialogs(answer, field);
                return;
            }
            keystroke = true;
        });
        field.addEventListener('input', async (event) => {
            if (composing || event.isComposing) return;
            if (keystroke && event.inputType === 'insertText') {
                keystroke = false;
                remember(field);
                // A character that came without a key (a phone's keyboard, dictation): no
                // release follows, so the length rule applies at once.
                if (!keyDown) await limitLengthNow(field);
                return;
            }
            keystroke = false;
            await judgeArrived(field);
        });
        field.addEventListener('compositionstart', () => {
            remember(field);
            composing = true;
        });
        field.addEventListener('compositionend', async () => {
            composing = false;
            await judgeArrived(field);
        });
        field.addEventListener('paste', async (event) => {
            event.preventDefault();
            const data = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
            await pasteInto(field, data);
        });
        field.addEventListener('keyup', async (event) => {
            keyDown = false;
            if (event.ctrlKey || event.altKey || event.metaKey) return;
            if (lengthOf(field.value) <= texts.fieldMaxLength) return;
            await limitLengthNow(field);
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
        return callText('gapscore_normative_file_text', [fields.map((f) => f.value).join(FieldSeparator)]);
    }
    // The six control-sample values of a data text, checked as the desktop reads its file but
    // refused whole when it is not six valid values: the fields keep what they held then, and
    // the message names the source (`name`: the file's; empty for the browser's copy).
    async function restoreFrom(name, bytes, byteSize, focusAfter) {
        const tooLarge = byteSize > texts.dataMaxBytes;
        const answer = call('gapscore_open_normative', name, tooLarge ? new Uint8Array() : bytes,
                            byteSize);
        if (answer.error) {
            await showMessage(texts.errorTitle, answer.error, focusAfter);
            return false;
        }
        answer.values.forEach((text, k) => { fields[k].value = text; remember(fields[k]); });
        return true;
    }
    function focusWorksheet() {
        const target = fields[0].value === '' ? fields[0] : fields[PatientFirstField];
        target.focus();
        target.select();
    }

    // ---- the two views --------------------------------------------------------------------------
    // Only the buttons on screen carry their access keys: a key never presses a hidden button
    // (Alt+C is Compute on the worksheet and Clear Results on the results).
    function showView(results) {
        $('frmTemplate').hidden = results;
        $('frmTemplateResults').hidden = !results;
        for (const button of document.querySelectorAll('[data-accesskey]')) {
            if (button.closest('section').hidden) button.removeAttribute('accesskey');
            else button.setAttribute('accesskey', button.dataset.accesskey);
        }
        keepView(results ? 'results' : 'worksheet');
    }
    function showResults(caption) {
        showView(true);
        $('resultsTitle').textContent = caption;
        document.title = caption;
    }
    function showWorksheet() {
        showView(false);
        document.title = texts.title;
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
        // A worker that fails (its core cannot start, or it runs out of memory) ends the
        // Compute under way with a message, and a fresh worker takes its place.
        worker.onerror = (event) => {
            event.preventDefault();
            if (!pending) return;
            const { resolve } = pending;
            pending = null;
            worker.terminate();
            startWorker();
            resolve({ lines: [], warnings: [], errors: [
                `${texts.computeFailed}${event.message || texts.computeFailedReason}.`] });
        };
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
    // The reports are kept in the browser's storage, as the control sample is, so that a
    // reload or a closed tab loses none; `reportsKept` says whether the last change was kept.
    let reportsKept = true;
    function keepReports() {
        const store = storage();
        try {
            if (!store) throw new Error('no storage');
            if (memo.value === '') store.removeItem(ReportsKey);
            else store.setItem(ReportsKey, memo.value);
            reportsKept = true;
        } catch {
            reportsKept = false; // refused or full: leaving the page then asks first
        }
    }
    function keepView(view) {
        const store = storage();
        try { if (store) store.setItem(ViewKey, view); } catch { /* the view is a convenience */ }
    }
    memo.addEventListener('input', keepReports);
    // Another tab of the page kept its own reports in their place: this tab's are no longer
    // kept, until its next change keeps them again.
    window.addEventListener('storage', (event) => {
        if (event.key === ReportsKey && event.newValue !== memo.value) reportsKept = false;
    });
    window.addEventListener('beforeunload', (event) => {
        if (memo.value === '' || reportsKept) return;
        event.preventDefault();
        event.returnValue = ''; // the browser asks whether to leave; the reports would be lost
    });
    // Scrolls the results area so that line `index` is its first line shown (lines never wrap
    // there, so each line is one row of the area's line height).
    function scrollToLine(index) {
        const style = getComputedStyle(memo);
        const lineHeight = parseFloat(style.lineHeight);
        if (Number.isFinite(lineHeight)) memo.scrollTop = index * lineHeight;
    }
    function appendLines(lines) {
        let added = '';
        if (memo.value !== '' && !memo.value.endsWith('\n')) added += '\n';
        const firstNew = memoLines().length;
        for (const line of lines) added += line + '\n';
        memo.value += added;
        memo.scrollLeft = 0;
        scrollToLine(firstNew);
        keepReports();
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
        const check = call('gapscore_check_fields', fieldTexts.join(FieldSeparator));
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
        showResults(result.caption);
        appendLines(result.lines);
        $('cmdReturn').focus();
        // For measurements: from the press of Compute to the report in the results area.
        window.gapscoreComputeMs = performance.now() - started;
    }
    $('cmdCompute').addEventListener('click', compute);

    $('btnclearData').addEventListener('click', () => {
        for (const field of fields) {
            field.value = '';
            remember(field);
        }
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
    $('cmdSaveData').addEventListener('click', () => download(texts.dataFileName, fileTextOfFields()));
    $('cmdOpenData').addEventListener('click', () => $('fileOpenData').click());
    $('fileOpenData').addEventListener('change', async () => {
        const file = $('fileOpenData').files[0];
        $('fileOpenData').value = '';
        if (!file) return;
        const bytes = file.size > texts.dataMaxBytes ? new Uint8Array()
            : new Uint8Array(await file.arrayBuffer());
        if (await restoreFrom(file.name, bytes, file.size, $('cmdOpenData'))) focusWorksheet();
    });

    // ---- results -----------------------------------------------------------------------------
    $('cmdSaveOutput').addEventListener('click', () => {
        const text = memoLines().map((line) => line + '\r\n').join('');
        download(texts.reportsFileName, new TextEncoder().encode(text));
    });
    $('cmdClearResults').addEventListener('click', () => {
        memo.value = '';
        keepReports();
        memo.focus();
    });
    $('cmdReturn').addEventListener('click', () => {
        showWorksheet();
        focusWorksheet();
    });
    // Printing shows only the report (the print style sheet), each line as it stands.
    window.addEventListener('beforeprint', () => { $('printReport').textContent = memo.value; });
    $('mnuPrint').addEventListener('click', () => {
        $('printReport').textContent = memo.value;
        window.print();
    });

    // ---- start -------------------------------------------------------------------------------
    // What the browser kept is checked as an opened file is: a bad or oversized value is
    // ignored, with a message.
    const store = storage();
    const read = (key) => {
        try { return store ? store.getItem(key) : null; } catch { return null; }
    };
    const saved = read(StorageKey);
    const savedReports = read(ReportsKey);
    const savedView = read(ViewKey);
    const startMessages = [];
    $('loading').hidden = true;
    // Only what the page itself kept is restored: a browser that puts back the text areas of
    // the page it reloads (Firefox does) would otherwise show reports that Clear Results or
    // another tab has forgotten, and save them again.
    memo.value = '';
    for (const field of fields) field.value = '';
    showWorksheet();
    if (savedReports !== null && savedReports.length > texts.reportsMaxCharacters) {
        startMessages.push(texts.reportsTooLarge);
    } else if (savedReports) {
        memo.value = savedReports;
        if (savedView === 'results') showResults(texts.resultsCaption);
    }
    if (saved !== null) {
        const bytes = saved.length > texts.dataMaxBytes ? new Uint8Array()
            : new TextEncoder().encode(saved);
        await restoreFrom('', bytes, Math.max(saved.length, bytes.length), fields[0]);
    }
    for (const text of startMessages) await showMessage(texts.errorTitle, text, fields[0]);
    for (const field of fields) remember(field);
    if ($('frmTemplate').hidden) $('cmdReturn').focus();
    else focusWorksheet();
    window.gapscoreReadyMs = performance.now(); // since the navigation began
    document.documentElement.dataset.ready = 'true';
})().catch(showStartFailure);
