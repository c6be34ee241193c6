// SPDX-License-Identifier: GPL-3.0-or-later
// The page in Debian's chromium, headless, driven by Playwright: typed with the keyboard as a
// user types, opened from disk (file://) as a clinician opens it.
//   GAPSCORE_PAGE=PATH/gapscore.html node --test page.test.mjs
import assert from 'node:assert/strict';
import { readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { AccessKeyTable, accessKeyState, expectedEvents, expectedPresses, expectedState,
         pressesRecorded, recordPresses } from './access-keys.mjs';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const pagePath = process.env.GAPSCORE_PAGE;
const pageUrl = pathToFileURL(pagePath).href;
export const ChromiumFlags = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
    '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync'];

// The worked example: its notes, field texts and the 30 lines of its report.
const Notes = ['Case 12, first assessment', 'Retest planned'];
const WorkedFields = ['100', '15', '100', '15', '0.6', '30', '80', '104'];
const WorkedReport = [
    '',
    'GAPSCORE.EXE: Point estimate and confidence limits on the abnormality of test score differences',
    '',
    " User's Notes: Case 12, first assessment",
    '               Retest planned',
    ' ',
    ' INPUTS:',
    ' Mean of the control or normative sample on Test X= 100',
    ' Standard deviation for the normative sample on Test X= 15',
    ' Mean of the control or normative sample on Test Y= 100',
    ' Standard deviation for the normative sample on Test Y= 15',
    ' Correlation between Tests X and Y in normative sample= 0.6',
    ' Sample size of the normative sample= 30',
    " Individual's test score on Test X= 80",
    " Individual's test score on Test Y= 104",
    '',
    '',
    ' OUTPUTS:',
    " Individual's score on Test X expressed as z score = -1.333",
    " Individual's score on Test Y expressed as z score = 0.267",
    '',
    " Significance test (Vantrell, Mossingale & Tibbet [1998]) comparing individual's discrepancy with the ",
    ' control sample: t = -1.760',
    ' One-tailed probability = 0.0445',
    ' Two-tailed probability = 0.0890',
    '',
    ' Estimated percentage of normal population more extreme than the individual = 4.450%',
    ' 95% lower confidence limits on the percentage = 0.904%',
    ' 95% upper confidence limits on the percentage = 11.479%',
    '',
];
const FieldIds = ['txtInput1', 'txtInput2', 'txtInput3', 'txtInput4', 'txtInput5', 'txtInput6',
                  'txtInput7', 'txtinput8'];

let browser;
let profile;
before(async () => {
    profile = mkdtempSync(path.join(tmpdir(), 'gapscore-chromium-'));
    browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ChromiumFlags });
});
after(async () => {
    await browser?.close();
    rmSync(profile, { recursive: true, force: true });
});

async function openPage(context) {
    const page = await context.newPage();
    await page.goto(pageUrl);
    await page.waitForSelector('html[data-ready="true"]');
    return page;
}

// Types the worked example with the keyboard alone: Tab from field to field, as a user does.
async function typeWorkedExample(page, { notes = true } = {}) {
    if (notes) {
        await page.focus('#memoComments');
        await page.keyboard.type(Notes[0]);
        await page.keyboard.press('Enter');
        await page.keyboard.type(Notes[1]);
    }
    await page.focus('#txtInput1');
    for (const [k, text] of WorkedFields.entries()) {
        await page.keyboard.type(text);
        if (k < WorkedFields.length - 1) await page.keyboard.press('Tab');
    }
}

async function fieldValues(page) {
    return page.evaluate((ids) => ids.map((id) => document.getElementById(id).value), FieldIds);
}

// The messages shown one after another (each closed with OK) until none comes within a moment
// (the first may take `firstMs`, a start-up's).
async function messagesShown(page, { quietMs = 400, firstMs = quietMs } = {}) {
    const shown = [];
    for (;;) {
        try {
            await page.waitForSelector('#messageBox[open]',
                                       { timeout: shown.length ? quietMs : firstMs });
        } catch {
            return shown;
        }
        shown.push(await page.textContent('#messageText'));
        await page.click('#messageOk');
        await page.waitForSelector('#messageBox', { state: 'hidden' });
    }
}

// Closes the open message with a key and waits for the box's close event: the page gives the
// focus back in its own handler of that event, a task after the box is hidden.
async function closeMessageWith(page, key) {
    await page.evaluate(() => {
        window.messageClosed = new Promise((resolve) => document.getElementById('messageBox')
            .addEventListener('close', () => resolve(), { once: true }));
    });
    await page.keyboard.press(key);
    await page.evaluate(() => window.messageClosed);
}

async function messageShown(page) {
    await page.waitForSelector('#messageBox[open]');
    return page.evaluate(() => ({
        title: document.getElementById('messageTitle').textContent,
        text: document.getElementById('messageText').textContent,
    }));
}

test('the worked example typed with the keyboard gives the report line for line', async () => {
    const context = await browser.newContext();
    const page = await openPage(context);
    await typeWorkedExample(page);
    await page.keyboard.press('Tab'); // to Compute
    await page.keyboard.press('Enter');
    await page.waitForSelector('#frmTemplateResults:not([hidden])');
    const memo = await page.inputValue('#memoResults');
    assert.equal(memo, WorkedReport.map((line) => line + '\n').join(''));
    assert.equal(await page.textContent('#resultsTitle'), 'Results viewer: ' + WorkedReport[1]);
    // Return to Worksheet: field 7 holds the focus with its text selected.
    await page.keyboard.press('Enter'); // cmdReturn has the focus
    await page.waitForSelector('#frmTemplate:not([hidden])');
    const focus = await page.evaluate(() => {
        const el = document.activeElement;
        return { id: el.id, selected: el.value.substring(el.selectionStart, el.selectionEnd) };
    });
    assert.deepEqual(focus, { id: 'txtInput7', selected: '80' });
    // A second Compute appends the separator and the same report.
    await page.click('#cmdCompute');
    await page.waitForSelector('#frmTemplateResults:not([hidden])');
    const twice = await page.inputValue('#memoResults');
    assert.equal(twice, memo + '-'.repeat(36) + '\n' + memo);
    await context.close();
});

// The description's body as the worksheet shows it (606 characters, two double blanks).
const DescriptionBody =
    'The program compares the discrepancy between scores on two tests observed for an ' +
    'individual with the mean discrepancy in a normative or control sample. It also provides a ' +
    "point estimate of the abnormality of the individual's discrepancy -i.e. it estimates the " +
    'percentage of the population that would obtain a more extreme discrepancy.  It then ' +
    'provides 95% confidence limits on this percentage. The normative sample data are saved to ' +
    'file. These data are read back in to the program when it is re-run for use with ' +
    'additional individuals.  If you want to enter new normative data then click on ' +
    '"Clear Data".';

test("the worksheet's texts and the notes' limit are the desktop worksheet's", async () => {
    const context = await browser.newContext();
    const page = await openPage(context);
    const shown = await page.evaluate(() => {
        const $ = (id) => document.getElementById(id);
        return {
            title: document.title,
            heading: $('worksheetTitle').textContent,
            description: $('DescripFld').textContent,
            notesCaption: $('lblComments').textContent,
            compute: $('cmdCompute').textContent,
            computeKey: $('cmdCompute').getAttribute('accesskey'),
        };
    });
    assert.equal(shown.title, WorkedReport[1]);
    assert.equal(shown.heading, WorkedReport[1]);
    assert.equal(DescriptionBody.length, 606);
    assert.ok(shown.description.endsWith('used here. ' + DescriptionBody), shown.description);
    assert.equal(shown.notesCaption, "User's Notes:");
    assert.deepEqual([shown.compute, shown.computeKey], ['Compute', 'c']);
    // At most 250 characters of notes, typed or pasted.
    await page.focus('#memoComments');
    await page.keyboard.insertText('x'.repeat(260));
    assert.equal(await page.inputValue('#memoComments'), 'x'.repeat(250));
    await context.close();
});

test('a refused keystroke and a refused field: the message, then the focus', async () => {
    const context = await browser.newContext();
    const page = await openPage(context);
    await page.focus('#txtInput1');
    await page.keyboard.type('12');
    await page.keyboard.type('a');
    assert.deepEqual(await messageShown(page),
                     { title: 'Warning', text: 'INPUT ERROR\n\nEnter numeric data only.' });
    await closeMessageWith(page, 'Enter');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'txtInput1');
    assert.equal(await page.inputValue('#txtInput1'), '12');

    // A seventh character: the length warning, the text cut to six and selected.
    await page.keyboard.type('34567');
    assert.deepEqual(await messageShown(page),
                     { title: 'Warning', text: 'Maximum length of input is 6 characters.' });
    await page.click('#messageOk');
    assert.equal(await page.inputValue('#txtInput1'), '123456');

    // A standard deviation of 0 is refused at Compute; field 2 gets the focus, text selected.
    await page.fill('#txtInput1', '100');
    await page.fill('#txtInput2', '0');
    for (const [k, text] of WorkedFields.entries()) if (k >= 2) await page.fill(`#${FieldIds[k]}`, text);
    await page.click('#cmdCompute');
    assert.deepEqual(await messageShown(page), {
        title: 'Warning',
        text: 'INPUT ERROR\n(  Standard deviation for the normative sample on Test X:  0.000  )\n' +
              'Standard deviations must have a positive value.',
    });
    await closeMessageWith(page, 'Enter');
    const focus = await page.evaluate(() => {
        const el = document.activeElement;
        return { id: el.id, selected: el.value.substring(el.selectionStart, el.selectionEnd) };
    });
    assert.deepEqual(focus, { id: 'txtInput2', selected: '0' });
    assert.equal(await page.isHidden('#frmTemplateResults'), true);
    await context.close();
});

test('a long Compute shows the busy indicator and can be cancelled; the page stays responsive', async () => {
    const context = await browser.newContext();
    const page = await openPage(context);
    // The largest sample size, and scores 1/15 SD apart (so the limits can be found): the
    // t test's series alone then takes a billion steps.
    // The sample size is longer than a field takes from the keyboard: it is set as a restored
    // value would be, unjudged.
    const fields = ['100', '15', '100', '15', '0.6', '2147483647', '100', '101'];
    await page.evaluate(({ ids, texts }) => ids.forEach((id, k) => {
        document.getElementById(id).value = texts[k];
    }), { ids: FieldIds, texts: fields });
    await page.click('#cmdCompute');
    await page.waitForSelector('#busy:not([hidden])');
    assert.equal(await page.isDisabled('#cmdCompute'), true);
    // and looks it
    assert.ok(await page.$eval('#cmdCompute', (b) => Number(getComputedStyle(b).opacity) < 0.6));
    // The page answers while the worker computes: typing into the notes works.
    await page.fill('#memoComments', 'still responsive');
    await page.click('#cmdCancel');
    await page.waitForSelector('#busy', { state: 'hidden' });
    assert.equal(await page.isHidden('#frmTemplateResults'), true);
    assert.equal(await page.isDisabled('#cmdCompute'), false);
    // A fresh worker computes the next report.
    for (const [k, text] of WorkedFields.entries()) await page.fill(`#${FieldIds[k]}`, text);
    await page.fill('#memoComments', '');
    await page.click('#cmdCompute');
    await page.waitForSelector('#frmTemplateResults:not([hidden])');
    const memo = await page.inputValue('#memoResults');
    assert.ok(memo.includes(' 95% upper confidence limits on the percentage = 11.479%\n'));
    await context.close();
});

test('the normative values survive a reload; Clear Data forgets them', async () => {
    const context = await browser.newContext();
    const page = await openPage(context);
    await page.fill('#txtInput5', '');
    await typeWorkedExample(page, { notes: false });
    await page.fill('#txtInput5', '.6'); // restored as 0.6, as the desktop shows it
    await page.click('#cmdCompute');
    await page.waitForSelector('#frmTemplateResults:not([hidden])');
    await page.reload();
    await page.waitForSelector('html[data-ready="true"]');
    const values = await page.evaluate((ids) => ids.map((id) => document.getElementById(id).value), FieldIds);
    assert.deepEqual(values, ['100', '15', '100', '15', '0.6', '30', '', '']);
    // The page opens on the report it showed; back on the worksheet, the patient's score waits.
    await page.click('#cmdReturn');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'txtInput7');
    await page.click('#btnclearData');
    await page.reload();
    await page.waitForSelector('html[data-ready="true"]');
    const cleared = await page.evaluate((ids) => ids.map((id) => document.getElementById(id).value), FieldIds);
    assert.deepEqual(cleared, ['', '', '', '', '', '', '', '']);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'txtInput1');
    await context.close();
});

test('Save Output writes the report with CR LF line ends; gapscore.txt as the desktop writes it', async () => {
    const context = await browser.newContext({ acceptDownloads: true });
    const page = await openPage(context);
    await typeWorkedExample(page);
    await page.click('#cmdCompute');
    await page.waitForSelector('#frmTemplateResults:not([hidden])');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#cmdSaveOutput')]);
    assert.equal(download.suggestedFilename(), 'results.txt');
    const bytes = readFileSync(await download.path());
    assert.deepEqual(bytes, Buffer.from(WorkedReport.map((line) => line + '\r\n').join(''), 'utf8'));

    await page.click('#cmdReturn');
    await page.fill('#txtInput5', '.6');
    const [data] = await Promise.all([page.waitForEvent('download'), page.click('#cmdSaveData')]);
    assert.equal(data.suggestedFilename(), 'gapscore.txt');
    assert.equal(readFileSync(await data.path(), 'latin1'), '100 15 100 15 .6 30 80 104 ');

    // Clear Results empties the report: Save Output then writes 0 bytes.
    await page.click('#cmdCompute');
    await page.waitForSelector('#frmTemplateResults:not([hidden])');
    await page.click('#cmdClearResults');
    const [empty] = await Promise.all([page.waitForEvent('download'), page.click('#cmdSaveOutput')]);
    assert.equal(readFileSync(await empty.path()).length, 0);
    await context.close();
});

test('Open gapscore.txt restores the six values in the general format', async () => {
    const context = await browser.newContext();
    const page = await openPage(context);
    await page.setInputFiles('#fileOpenData', {
        name: 'gapscore.txt', mimeType: 'text/plain',
        buffer: Buffer.from('1e2\t15.50\n50 10 .6 1234567 85 62 ', 'latin1'),
    });
    await page.waitForFunction(() => document.getElementById('txtInput1').value !== '');
    const values = await page.evaluate((ids) => ids.map((id) => document.getElementById(id).value), FieldIds);
    assert.deepEqual(values.slice(0, 6), ['100', '15.5', '50', '10', '0.6', '1.23457E6']);
    await context.close();
});

// Each file is refused whole: the message names it and says what is wrong, and the fields
// keep what they held.
test('Open refuses a wrong, empty, short, binary or huge file whole, fields unchanged', async () => {
    const context = await browser.newContext();
    const page = await openPage(context);
    for (const [k, text] of WorkedFields.entries()) await page.fill(`#${FieldIds[k]}`, text);
    const refused = [
        ['results.txt', Buffer.from(WorkedReport.map((line) => line + '\r\n').join('')),
         'value 1 ("GAPSCORE.EXE:") is not a number'],
        ['data.csv', Buffer.from('100,15,100,15,0.6,30\n'),
         'value 1 ("100,15,100,15,0.6,30") is not a number'],
        ['gapscore.txt', Buffer.from('100 15 0,6 10 .6 30 '), 'value 3 ("0,6") is not a number'],
        ['nan.txt', Buffer.from('NaN'), 'value 1 ("NaN") is not a number'],
        ['empty.txt', Buffer.alloc(0), 'it holds no values'],
        ['five.txt', Buffer.from('100 15 100 15 0.6'), 'it holds only 5 of the 6 values needed'],
        ['image.png', Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]),
         'value 1 is not a number'],
        ['huge.txt', Buffer.alloc(1024 * 1024 + 1, '1 '),
         'it is larger than 1048576 bytes, far more than the data file ever holds'],
    ];
    for (const [name, buffer, reason] of refused) {
        await page.setInputFiles('#fileOpenData', { name, mimeType: 'text/plain', buffer });
        assert.deepEqual(await messageShown(page), {
            title: 'Error', text: `The normative data could not be read from ${name}: ${reason}.`,
        }, name);
        await page.click('#messageOk');
        assert.deepEqual(await fieldValues(page), WorkedFields, name);
    }
    await context.close();
});

test('print shows only the report, in 8-point monospace', async () => {
    const context = await browser.newContext();
    const page = await openPage(context);
    await typeWorkedExample(page);
    await page.click('#cmdCompute');
    await page.waitForSelector('#frmTemplateResults:not([hidden])');
    await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
    await page.emulateMedia({ media: 'print' });
    const shown = await page.evaluate(() => {
        const visible = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
        const report = document.getElementById('printReport');
        const style = getComputedStyle(report);
        return { worksheet: visible('frmTemplate'), results: visible('frmTemplateResults'),
                 report: visible('printReport'), text: report.textContent,
                 size: style.fontSize, family: style.fontFamily };
    });
    assert.deepEqual({ ...shown, family: undefined }, {
        worksheet: false, results: false, report: true,
        text: WorkedReport.map((line) => line + '\n').join(''),
        size: '10.6667px', family: undefined, // 8 pt = 8 × 4/3 CSS pixels
    });
    assert.match(shown.family, /monospace/);
    await context.close();
});

test('no request leaves the page, and its policy refuses any', async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    const requests = [];
    page.on('request', (request) => requests.push(request.url()));
    // The page itself never trips its own policy (the module's bytes are handed over, not fetched).
    const violations = [];
    page.on('console', (message) => {
        if (message.text().includes('Content Security Policy')) violations.push(message.text());
    });
    await page.goto(pageUrl);
    await page.waitForSelector('html[data-ready="true"]');
    await typeWorkedExample(page);
    await page.click('#cmdCompute');
    await page.waitForSelector('#frmTemplateResults:not([hidden])');
    const outside = requests.filter((url) => !url.startsWith('file:') && !url.startsWith('blob:') &&
                                             !url.startsWith('data:'));
    assert.deepEqual(outside, []);
    assert.deepEqual(violations, []);
    const refused = await page.evaluate(async () => {
        try {
            await fetch('https://example.org/');
            return false;
        } catch {
            return true;
        }
    });
    assert.equal(refused, true);
    assert.equal(await page.evaluate(() => document.cookie), '');
    await context.close();
});

test('axe-core finds no accessibility violation, on the worksheet and on the results', async () => {
    const context = await browser.newContext();
    const page = await openPage(context);
    const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
    await page.evaluate(axeSource);
    const violations = async () => page.evaluate(async () => {
        const result = await window.axe.run(document);
        return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(', ')}`);
    });
    assert.deepEqual(await violations(), []);
    await typeWorkedExample(page);
    await page.click('#cmdCompute');
    await page.waitForSelector('#frmTemplateResults:not([hidden])');
    assert.deepEqual(await violations(), []);
    await context.close();
});

// Each documented access key in each view (the table in access-keys.mjs), pressed by
// `press(page, key)`, the engine's chord.
async function checkAccessKeys(browserToUse, press) {
    const report = WorkedReport.map((line) => line + '\n').join('');
    for (const [view, key, outcome] of AccessKeyTable) {
        const row = `${view} ${key}`;
        // A context of its own: nothing kept from the row before.
        const context = await browserToUse.newContext({ acceptDownloads: true });
        const page = await openPage(context);
        await page.fill('#memoComments', Notes.join('\n'));
        for (const [k, text] of WorkedFields.entries()) await page.fill(`#${FieldIds[k]}`, text);
        // A report made before the key, in either view: a key must not lose it.
        await page.click('#cmdCompute');
        await page.waitForSelector('#frmTemplateResults:not([hidden])');
        if (view === 'worksheet') await page.click('#cmdReturn');
        await page.evaluate(recordPresses, false);
        const state = () => page.evaluate(accessKeyState);
        const was = await state();
        const events = [];
        page.on('download', (download) => events.push(`download ${download.suggestedFilename()}`));
        page.on('filechooser', () => events.push('file chooser'));
        await press(page, key);
        // A report is awaited only when Compute was pressed: a key that pressed nothing shows
        // at once.
        const computing = (await page.evaluate(pressesRecorded)).buttons.includes('cmdCompute');
        if (outcome === 'computed' && computing)
            await page.waitForFunction(
                (before) => document.getElementById('memoResults').value !== before, was.memo);
        await page.waitForTimeout(400); // time for a wrongly pressed button to show
        assert.deepEqual(await state(), expectedState(outcome, was, report), row);
        assert.deepEqual(events, expectedEvents(outcome), row);
        assert.deepEqual((await page.evaluate(pressesRecorded)).buttons, expectedPresses(outcome),
                         row);
        await context.close();
    }
}

// Alt with a letter as a keyboard sends it: the chord's key event carries the letter, which
// Chromium matches against the access keys (Playwright's Alt+letter sends none).
async function pressAltInChromium(page, key) {
    const cdp = await page.context().newCDPSession(page);
    const event = { modifiers: 1, key, code: `Key${key.toUpperCase()}`,
                    windowsVirtualKeyCode: key.toUpperCase().charCodeAt(0) };
    await cdp.send('Input.dispatchKeyEvent', { ...event, type: 'keyDown', text: key,
                                               unmodifiedText: key });
    await cdp.send('Input.dispatchKeyEvent', { ...event, type: 'keyUp' });
    await cdp.detach();
}

test('each access key presses the button on screen that carries it, never a hidden one', async () => {
    await checkAccessKeys(browser, pressAltInChromium);
});

test('the reports survive a reload; Clear Results forgets them', async () => {
    const context = await browser.newContext();
    const page = await openPage(context);
    await typeWorkedExample(page);
    await page.click('#cmdCompute');
    await page.waitForSelector('#frmTemplateResults:not([hidden])');
    await page.click('#cmdReturn');
    await page.click('#cmdCompute');
    await page.waitForSelector('#frmTemplateResults:not([hidden])');
    // The new report opens at its first line (the separator, line 31), as far as the area
    // scrolls; lines are never wrapped, so each is one row.
    const scroll = await page.evaluate(() => {
        const memo = document.getElementById('memoResults');
        return { top: memo.scrollTop, max: memo.scrollHeight - memo.clientHeight,
                 row: parseFloat(getComputedStyle(memo).lineHeight),
                 wrap: getComputedStyle(memo).whiteSpace };
    });
    assert.equal(scroll.wrap, 'pre');
    assert.equal(scroll.top, Math.min(WorkedReport.length * scroll.row, scroll.max));
    await page.fill('#memoResults', (await page.inputValue('#memoResults')) + 'edited by hand\n');
    const memo = await page.inputValue('#memoResults');
    await page.reload();
    await page.waitForSelector('html[data-ready="true"]');
    // Back where the user was: the results, every line of them.
    assert.equal(await page.isHidden('#frmTemplate'), true);
    assert.equal(await page.inputValue('#memoResults'), memo);
    assert.equal(await page.textContent('#resultsTitle'), 'Results viewer: ' + WorkedReport[1]);
    await page.click('#cmdClearResults');
    await page.reload();
    await page.waitForSelector('html[data-ready="true"]');
    assert.equal(await page.inputValue('#memoResults'), '');
    assert.equal(await page.isHidden('#frmTemplateResults'), true);
    await context.close();
});

test('where the browser refuses storage, leaving the page with reports asks first', async () => {
    const context = await browser.newContext();
    await context.addInitScript(() => {
        Storage.prototype.setItem = () => { throw new DOMException('refused', 'SecurityError'); };
    });
    const page = await openPage(context);
    await typeWorkedExample(page);
    await page.click('#cmdCompute');
    await page.waitForSelector('#frmTemplateResults:not([hidden])');
    const asked = new Promise((resolve) => page.once('dialog', async (dialog) => {
        await dialog.accept(); // leave
        resolve(dialog.type());
    }));
    await page.close({ runBeforeUnload: true });
    assert.equal(await asked, 'beforeunload');
    if (!page.isClosed()) await page.waitForEvent('close');
    await context.close();
});

test('a poisoned stored value gives a message and a working page; a failed start is shown', async () => {
    const poisons = [
        ['1'.repeat(2_000_000),
         'it is larger than 1048576 bytes, far more than the data file ever holds'],
        ['100 15 abc 15 0.6 30 ', 'value 3 ("abc") is not a number'],
        ['', 'it holds no values'],
    ];
    for (const [stored, reason] of poisons) {
        const context = await browser.newContext();
        const page = await openPage(context);
        await page.evaluate((text) => localStorage.setItem('gapscore.normative-data', text), stored);
        await page.reload();
        assert.deepEqual(await messagesShown(page, { firstMs: 10000 }),
                         [`The normative data kept by this browser were ignored: ${reason}.`]);
        await page.waitForSelector('html[data-ready="true"]');
        assert.deepEqual(await fieldValues(page), Array(8).fill(''));
        await typeWorkedExample(page, { notes: false });
        await page.click('#cmdCompute');
        await page.waitForSelector('#frmTemplateResults:not([hidden])');
        assert.ok((await page.inputValue('#memoResults')).includes(WorkedReport[28]));
        await context.close();
    }
    // A module that cannot start: the page says so, not only the console.
    const context = await browser.newContext();
    await context.addInitScript(() => {
        WebAssembly.instantiate = () => Promise.reject(new Error('no WebAssembly here'));
    });
    const page = await context.newPage();
    await page.goto(pageUrl);
    await page.waitForSelector('#loading.failure');
    assert.match(await page.textContent('#loading'), /^The page could not start: .*no WebAssembly here/);
    await context.close();
});

// The desktop worksheet's paste rows (its keystroke-rule table), with the cases seen in use: the
// field's text and caret before (-1: all selected), what is pasted, then the text, caret,
// selected text and messages after.
const Refused = 'INPUT ERROR\n\nEnter numeric data only.';
const TooLong = 'Maximum length of input is 6 characters.';
const PasteRows = [
    ['', 0, '12\n', '12', 2, '', []],
    ['', 0, '12\r\n', '12', 2, '', []],
    ['', 0, ' 90 ', '90', 2, '', []],
    ['15', 1, '\t0.5\t', '10.55', 4, '', []],
    ['100', -1, '85\n', '85', 2, '', []],
    ['12', 1, 'a', '12', 1, '', [Refused]],
    ['', 0, '1,5', '', 0, '', [Refused]],
    ['', 0, '1 2', '', 0, '', [Refused]],
    ['', 0, '12\t13\n', '', 0, '', [Refused]],
    ['123', -1, 'x', '123', 3, '123', [Refused]],
    ['12', 2, '\n', '12', 2, '', []],
    ['', 0, '12345678', '123456', 6, '123456', [TooLong]],
    ['', 0, 'abc', '', 0, '', [Refused]],
    ['', 0, '1e5', '', 0, '', [Refused]],
    ['', 0, '\u0661\u0662', '', 0, '', [Refused]], // Arabic-Indic digits
    ['', 0, ' 80 ', '80', 2, '', []],
    ['', 0, '1\u00002', '', 0, '', [Refused]], // a null character inside
    ['', 0, '1'.repeat(1_500_000), '111111', 6, '111111', [TooLong]], // once beyond the stack
];

async function prepareField(page, id, text, caret) {
    await page.evaluate(({ id, text, caret }) => {
        const field = document.getElementById(id);
        field.focus();
        field.value = text;
        if (caret < 0) field.setSelectionRange(0, text.length);
        else field.setSelectionRange(caret, caret);
    }, { id, text, caret });
}

async function fieldState(page, id) {
    return page.evaluate((id) => {
        const field = document.getElementById(id);
        return [field.value, field.selectionEnd,
                field.value.substring(field.selectionStart, field.selectionEnd)];
    }, id);
}

test('paste, drop and an input method take text as the desktop takes a paste', async () => {
    const context = await browser.newContext();
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const page = await openPage(context);
    const cdp = await context.newCDPSession(page);
    for (const [initial, caret, pasted, text, after, selected, messages] of PasteRows) {
        const row = JSON.stringify(pasted);
        await page.evaluate((t) => navigator.clipboard.writeText(t), pasted);
        await prepareField(page, 'txtInput5', initial, caret);
        await page.keyboard.press('Control+V');
        assert.deepEqual(await messagesShown(page), messages, `paste ${row}`);
        assert.deepEqual(await fieldState(page, 'txtInput5'), [text, after, selected], `paste ${row}`);
    }

    // An input method's text arrives as a composition, committed at once.
    const composed = [
        ['80', '80', []],
        ['\u0661\u0662', '', [Refused]],
        ['1234567', '123456', [TooLong]],
    ];
    for (const [committed, text, messages] of composed) {
        await prepareField(page, 'txtInput7', '', 0);
        await cdp.send('Input.imeSetComposition', {
            text: committed, selectionStart: committed.length, selectionEnd: committed.length,
        });
        await cdp.send('Input.insertText', { text: committed });
        assert.deepEqual(await messagesShown(page), messages, `composed ${committed}`);
        assert.equal(await page.inputValue('#txtInput7'), text, `composed ${committed}`);
    }

    // A character that comes without a key (a phone's keyboard): the length rule at once.
    await prepareField(page, 'txtInput7', '123456', 6);
    await page.keyboard.insertText('7');
    assert.deepEqual(await messagesShown(page), [TooLong], 'a seventh character without a key');
    assert.equal(await page.inputValue('#txtInput7'), '123456');

    // Text dragged from the notes and dropped into a field.
    const dropped = [
        ['1234567890123', '123456', [TooLong]],
        ['abc', '', [Refused]],
    ];
    for (const [notes, text, messages] of dropped) {
        await page.fill('#memoComments', notes);
        await page.fill('#txtinput8', '');
        await page.evaluate(() => document.getElementById('memoComments').select());
        await page.dragAndDrop('#memoComments', '#txtinput8', { sourcePosition: { x: 12, y: 8 } });
        assert.deepEqual(await messagesShown(page), messages, `dropped ${notes}`);
        assert.equal(await page.inputValue('#txtinput8'), text, `dropped ${notes}`);
    }
    await context.close();
});
