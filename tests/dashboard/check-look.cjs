'use strict';
// How the dashboard looks and what it says when the answers are odd, in Debian's headless Chromium
// and Firefox ESR, on a plain-http host name that the browser alone maps to 127.0.0.1 (not a secure
// context, as on a tablet):
//
//   node check-look.cjs <index.html> <output folder>
//
// The page comes from a small server of this script's own on loopback, which answers as the
// program does (a status line and the file; the training data without one) but with the answers
// each case needs: status lines of any length, a server that is gone, a connection reset. Only the
// values' answer carries a status line here, so that Chromium reads it on this port as it reads
// the program's on port 80. In each engine:
//   - the screen is kept on without a tap, also after a reload; a tap is asked for only where
//     the browser refuses (Firefox set to block autoplay), and the tap then starts the video;
//   - a 3,000-character first status line without spaces and a 200-character second one keep
//     to one line each, at 1024x600, 1280x800 and 800x1280: the page no wider or higher than the
//     screen, the figures as large and whole as with short lines, the chart with its room; a tap
//     shows the whole line, and moves nothing;
//   - old figures while the server is gone: dimmer, and at a contrast of at least 4.5:1, with the
//     header on one line and the tiles as high as with values;
//   - samples that cannot be counted: the page says why instead of a green "Verbunden", a missing
//     figure's dash is no larger than the figure, a rejected distance written with "." does not
//     change the decimal comma, and the header and tiles keep their size; an HTTP 404 in place of
//     the training data is said as such, not as a server to wait for;
//   - storage filled up by another item: the stored samples come back after a reload, and the
//     page says again that storage is full;
//   - Chromium's explanation of the refused training data fits every screen with its button;
//     a reset connection (Firefox) and a stopped server (both) are never explained that way; the
//     explanation's link to port 80 waits in the page until port 80 answers (where this script
//     may bind port 80).
// Each failed check is printed as a FAILED line; the exit code is the number of engines that
// failed.

const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { browserSettings } = require('./browsers.cjs');
const { LoopbackServer, checkRecord } = require('./fixture.cjs');

const [pageFile, outputFolder] = process.argv.slice(2);
const HOST = 'quorvane-look.test';
const VIEWPORTS = [{ width: 1024, height: 600 }, { width: 1280, height: 800 },
                   { width: 800, height: 1280 }];
const STEP_TIMEOUT_MS = 45000;
const MIN_CONTRAST = 4.5;
const BROWSERS = browserSettings(HOST);

// The training data as the program sends it, with the status lines the case needs.
function trainingData(statusLine1, statusLine2) {
    const lines = ['Trainingzeit;00:12:31', 'Strecke;3,40', 'Tempo;7,1', 'Energie;180,5', 'Puls;92',
                   'Statuszeile1;' + statusLine1];
    if (statusLine2 !== undefined) { lines.push('Stz2S;' + statusLine2); }
    return lines.join('\r\n') + '\r\n';
}

// The training data of a program whose values cannot be counted: no training time or energy, a
// distance written as no program writes it (with "." although the others have ","), a pulse out
// of range; only the tempo is a value.
function badTrainingData() {
    return ['Trainingzeit;x', 'Strecke;1.7e308', 'Tempo;7,1', 'Energie;abc', 'Puls;100000',
            'Statuszeile1;17.12.2026 03:00:00'].join('\r\n') + '\r\n';
}

// data: 'values' (with a status line), 'bare' (without one, as the program sends it), 'reset',
// 'missing' (an HTTP 404 with a page of its own, as another server in front would answer).
class FixtureServer extends LoopbackServer {
    constructor(page) {
        super();
        this.page = page;
        this.data = 'values';
        this.body = trainingData('17.12.2026 03:00:00');
        this.pageRequests = 0;
        this.dataRequests = 0;
    }

    answer(socket, head) {
        const requestPath = (head.split(' ')[1] || '');
        if (!requestPath.includes('.mc')) {
            this.pageRequests++;
            socket.end(Buffer.concat([Buffer.from('HTTP/1.1 200 OK\r\n\r\n'), this.page]));
            return;
        }
        this.dataRequests++;
        if (this.data === 'reset') {
            socket.resetAndDestroy();
        } else if (this.data === 'missing') {
            socket.end('HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n\r\n' +
                       '<html><body>Not Found</body></html>');
        } else {
            socket.end((this.data === 'values' ? 'HTTP/1.1 200 OK\r\n\r\n' : '') + this.body);
        }
    }
}

const { failures, check, waitUntil } = checkRecord(STEP_TIMEOUT_MS);

// Sizes and places of what must never give way to the status lines.
function measure(page) {
    return page.evaluate(() => {
        const box = (element) => {
            const r = element.getBoundingClientRect();
            return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width,
                     height: r.height };
        };
        const figures = {};
        for (const key of ['Trainingzeit', 'Strecke', 'Tempo', 'Energie', 'Puls']) {
            const value = document.getElementById('wert-' + key);
            const tile = value.closest('.kachel');
            const inner = box(value);
            const outer = box(tile);
            figures[key] = {
                text: value.textContent,
                fontPx: parseFloat(getComputedStyle(value).fontSize),
                inside: inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5 &&
                        inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5 &&
                        inner.width > 0,
            };
        }
        const lines = {};
        for (const id of ['Statuszeile1', 'Statuszeile2', 'programm']) {
            const line = document.getElementById(id);
            if (!line) { continue; }
            lines[id] = { height: box(line).height,
                          lineHeight: parseFloat(getComputedStyle(line).lineHeight),
                          right: box(line).right, length: line.textContent.length };
        }
        const tiles = [...document.querySelectorAll('.kachel')].map((tile) => box(tile).height);
        const root = document.scrollingElement;
        return {
            figures, lines, tiles,
            header: box(document.querySelector('.kopf')).height,
            connection: { state: document.getElementById('verbindung').getAttribute('data-zustand'),
                          text: document.getElementById('verbindung').textContent },
            chartHeight: box(document.querySelector('.diagramm svg')).height,
            pageWidth: Math.max(root.scrollWidth, document.body.scrollWidth),
            pageHeight: root.scrollHeight,
            viewport: { width: innerWidth, height: innerHeight },
        };
    });
}

async function showStatusLines(page, fixture, line1, line2) {
    fixture.body = trainingData(line1, line2);
    await waitUntil(page, 'status lines shown', (expected) =>
        document.getElementById('Statuszeile1').textContent.slice(0, 20) === expected[0] &&
        document.getElementById('Statuszeile2').textContent.slice(0, 20) === expected[1],
        [line1.slice(0, 20), line2.slice(0, 20)]);
    // The figures are fitted again when the screen changes (a tablet turned): they must fit what
    // the lines leave them then too.
    const viewport = page.viewport();
    await page.setViewport({ width: viewport.width, height: viewport.height - 1 });
    await page.setViewport(viewport);
    const polls = fixture.dataRequests;
    while (fixture.dataRequests < polls + 2) { await new Promise((r) => setTimeout(r, 100)); }
    return measure(page);
}

// Text in the status lines never pushes the figures: not wider, not smaller, not cut; the chart
// keeps its room; the whole text shows on a tap.
async function checkStatusLines(engine, page, fixture) {
    const long1 = 'X'.repeat(3000);
    const long2 = ('Bitte gleichmäßig weitertreten, die nächste Stufe beginnt gleich ' +
                   'und dauert fünf Minuten. ').repeat(3).slice(0, 200);
    for (const viewport of VIEWPORTS) {
        const where = engine + ' ' + viewport.width + 'x' + viewport.height;
        await page.setViewport(viewport);
        const normal = await showStatusLines(page, fixture, '17.12.2026 03:00:00', 'Stufe 3');
        const long = await showStatusLines(page, fixture, long1, long2);
        check(long.pageWidth <= viewport.width, where + ': page as wide as the screen', long.pageWidth);
        check(long.pageHeight <= viewport.height, where + ': page as high as the screen', long.pageHeight);
        for (const id of Object.keys(long.lines)) {
            const line = long.lines[id];
            check(line.height <= line.lineHeight * 1.6 && line.right <= viewport.width + 0.5,
                  where + ': ' + id + ' takes one line on the screen', line);
        }
        for (const key of Object.keys(normal.figures)) {
            const before = normal.figures[key];
            const after = long.figures[key];
            check(after.inside && after.fontPx >= before.fontPx - 0.5,
                  where + ': figure ' + key + ' keeps its size and stays whole', { before, after });
        }
        check(long.figures.Tempo.text.includes('7,1') && long.figures.Puls.text.includes('92'),
              where + ': figures shown', long.figures);
        check(normal.chartHeight >= 40 && long.chartHeight >= normal.chartHeight - 0.5,
              where + ': the chart keeps its room', { normal: normal.chartHeight, long: long.chartHeight });
        await page.screenshot({ path: path.join(outputFolder, engine + '-look-lange-status-' +
                                                viewport.width + 'x' + viewport.height + '.png') });
    }

    // The whole line on a tap, over the page: nothing beneath moves, and another tap closes it.
    await page.setViewport(VIEWPORTS[0]);
    const before = await showStatusLines(page, fixture, long1, long2);
    await page.click('#Statuszeile1');
    await waitUntil(page, 'whole status line shown', () => {
        const whole = document.getElementById('ganzer-text');
        return !!whole && !whole.hidden;
    });
    const whole = await page.evaluate(() => {
        const shown = document.getElementById('ganzer-text');
        const r = shown.getBoundingClientRect();
        return { text: shown.textContent, line: document.getElementById('Statuszeile1').textContent,
                 inside: r.left >= 0 && r.right <= innerWidth && r.top >= 0 && r.bottom <= innerHeight };
    });
    const during = await measure(page);
    check(whole.text === whole.line && whole.line.length > 0 && whole.inside,
          engine + ': a tap shows the whole status line on the screen',
          { shown: whole.text.length, line: whole.line.length, inside: whole.inside });
    check(during.pageWidth <= during.viewport.width &&
          during.figures.Tempo.fontPx === before.figures.Tempo.fontPx,
          engine + ': the whole line moves nothing', { before, during });
    await page.click('#ganzer-text');
    await waitUntil(page, 'whole status line closed', () =>
        document.getElementById('ganzer-text').hidden);
    await showStatusLines(page, fixture, '17.12.2026 03:00:00', 'Stufe 3');
}

// Relative luminance and contrast ratio as WCAG 2 defines them, of a figure's colour as drawn
// (its own opacity and its ancestors' applied) over its tile.
function contrastOfFigures(page) {
    return page.evaluate(() => {
        const rgba = (text) => {
            const parts = text.match(/[\d.]+/g).map(Number);
            return { r: parts[0], g: parts[1], b: parts[2], a: parts.length > 3 ? parts[3] : 1 };
        };
        const luminance = (c) => {
            const channel = (v) => {
                const s = v / 255;
                return s <= 0.03928 ? s / 12.92 : Math.pow((s + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
        };
        const result = {};
        const covered = [];
        for (const key of ['Trainingzeit', 'Strecke', 'Tempo', 'Energie', 'Puls']) {
            const value = document.getElementById('wert-' + key);
            const tile = value.closest('.kachel');
            let alpha = rgba(getComputedStyle(value).color).a;
            for (let e = value; e && e !== tile.parentNode; e = e.parentElement) {
                alpha *= parseFloat(getComputedStyle(e).opacity);
            }
            const fg = rgba(getComputedStyle(value).color);
            const tileColour = rgba(getComputedStyle(tile).backgroundColor);
            const over = (top, under, share) => ({ r: top.r * share + under.r * (1 - share),
                                                    g: top.g * share + under.g * (1 - share),
                                                    b: top.b * share + under.b * (1 - share) });
            let drawn = over(fg, tileColour, alpha);
            let bg = tileColour;
            // A message over the page may shade everything beneath it.
            for (const veil of document.querySelectorAll('.schleier')) {
                if (veil.hidden || getComputedStyle(veil).display === 'none') { continue; }
                const shade = rgba(getComputedStyle(veil).backgroundColor);
                drawn = over(shade, drawn, shade.a);
                bg = over(shade, bg, shade.a);
            }
            const a = luminance(drawn);
            const b = luminance(bg);
            result[key] = Math.round((Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05) * 100) / 100;
            // Readable also means not hidden behind a message box.
            const figure = value.getBoundingClientRect();
            for (const box of document.querySelectorAll('.schleier:not([hidden]) .meldung')) {
                const r = box.getBoundingClientRect();
                if (r.left < figure.right && figure.left < r.right && r.top < figure.bottom &&
                    figure.top < r.bottom) {
                    covered.push(key);
                }
            }
        }
        return { contrast: result, covered };
    });
}

async function waitForWaiting(page) {
    await waitUntil(page, 'waiting for the server', () =>
        document.getElementById('verbindung').getAttribute('data-zustand') === 'warte');
}

// A reload now would end on the browser's error page: the browser asks first (on a page that has
// been tapped), and staying keeps this page.
async function reloadIsQuestioned(page) {
    await page.click('#wert-Tempo');
    await page.evaluate(() => { window.bleibtDieseSeite = true; });
    const asked = new Promise((resolve) => {
        page.once('dialog', async (dialog) => {
            const type = dialog.type();
            await dialog.dismiss();
            resolve(type);
        });
    });
    page.evaluate(() => { location.reload(); }).catch(() => {});
    const type = await Promise.race([asked, new Promise((r) => setTimeout(() => r('none'), STEP_TIMEOUT_MS))]);
    const stayed = await page.evaluate(() => window.bleibtDieseSeite === true).catch(() => false);
    return type === 'beforeunload' && stayed;
}

// Old figures while the server is gone: dimmed, yet readable.
async function checkDimmedFigures(engine, page, fixture) {
    const live = (await contrastOfFigures(page)).contrast;
    const liveSizes = [];
    for (const viewport of VIEWPORTS) {
        await page.setViewport(viewport);
        liveSizes.push(await measure(page));
    }
    const port = fixture.server.address().port;
    await fixture.stop();
    await waitForWaiting(page);
    let waiting = null;
    for (const [i, viewport] of VIEWPORTS.entries()) {
        await page.setViewport(viewport);
        const where = engine + ' ' + viewport.width + 'x' + viewport.height;
        checkSameLayout(where + ' while waiting', liveSizes[i], await measure(page));
        const seen = await contrastOfFigures(page);
        waiting = seen.contrast;
        for (const key of Object.keys(waiting)) {
            check(waiting[key] >= MIN_CONTRAST, where + ': dimmed figure ' + key + ' readable', waiting);
            check(waiting[key] < live[key], where + ': figure ' + key + ' dimmed while waiting',
                  { live, waiting });
        }
        check(seen.covered.length === 0, where + ': no figure behind the waiting message', seen.covered);
        await page.screenshot({ path: path.join(outputFolder, engine + '-look-warte-' +
                                                viewport.width + 'x' + viewport.height + '.png') });
    }
    await page.setViewport(VIEWPORTS[1]);
    check(await reloadIsQuestioned(page), engine + ': a reload while the server is gone is asked about');
    await fixture.listen(port);
    await waitUntil(page, 'live again', () =>
        document.getElementById('verbindung').getAttribute('data-zustand') === 'live');
    return { live, waiting };
}

// The header and the tiles as they were: what the connection says never takes the figures' room.
function checkSameLayout(where, before, after) {
    check(Math.abs(after.header - before.header) <= 0.5,
          where + ': the header keeps its height (one line)', { before: before.header, after: after.header,
                                                              connection: after.connection });
    check(after.tiles.every((height, i) => Math.abs(height - before.tiles[i]) <= 0.5),
          where + ': the tiles keep their height', { before: before.tiles, after: after.tiles });
}

// Samples that cannot be counted, then an answer that is an HTTP error: the figures keep their size
// and the page's decimal separator, and the page says what is wrong, never that it waits for a
// server that is answering.
async function checkUncountedAndRefused(engine, page, fixture) {
    for (const viewport of VIEWPORTS) {
        const where = engine + ' ' + viewport.width + 'x' + viewport.height;
        await page.setViewport(viewport);
        fixture.body = trainingData('17.12.2026 03:00:00');
        await waitUntil(page, 'values', () =>
            document.getElementById('verbindung').getAttribute('data-zustand') === 'live' &&
            document.getElementById('wert-Puls').textContent === '92');
        const live = await measure(page);
        fixture.body = badTrainingData();
        await waitUntil(page, 'uncounted samples named', () =>
            document.getElementById('verbindung').getAttribute('data-zustand') !== 'live' &&
            !document.getElementById('meldung').hidden);
        const bad = await measure(page);
        const said = await messageFit(page);
        check(bad.figures.Puls.text === '–' && bad.figures.Puls.fontPx <= live.figures.Puls.fontPx + 0.5,
              where + ': a missing pulse is drawn no larger than the figure it replaces',
              { live: live.figures.Puls, bad: bad.figures.Puls });
        check(bad.figures.Tempo.text === '7,1', where + ': a rejected distance keeps the decimal comma',
              bad.figures.Tempo);
        check(bad.connection.text !== 'Verbunden' && bad.connection.state !== 'live' &&
              /Trainingszeit, Strecke und Energie/.test(said.text) && !said.scrolls,
              where + ': while no sample counts, the page says why', { connection: bad.connection, said });
        checkSameLayout(where + ' while no sample counts', live, bad);
        await page.screenshot({ path: path.join(outputFolder, engine + '-look-ungueltig-' +
                                                viewport.width + 'x' + viewport.height + '.png') });
    }
    await page.setViewport(VIEWPORTS[1]);
    fixture.body = trainingData('17.12.2026 03:00:00');
    await waitUntil(page, 'values again', () =>
        document.getElementById('verbindung').getAttribute('data-zustand') === 'live' &&
        document.getElementById('meldung').hidden);
    fixture.data = 'missing';
    await waitUntil(page, 'the HTTP error said', () =>
        document.getElementById('verbindung').getAttribute('data-zustand') === 'fehler' &&
        !document.getElementById('meldung').hidden);
    const refused = await messageFit(page);
    check(/404/.test(refused.text) && !/Warte auf den Server/.test(refused.text),
          engine + ': a 404 after values is said as such, not as a server to wait for', refused);
    fixture.data = 'values';
    await waitUntil(page, 'values after the HTTP error', () =>
        document.getElementById('verbindung').getAttribute('data-zustand') === 'live');
}

// The samples the page keeps in local storage, as a reload would find them.
function storedRows() {
    const head = JSON.parse(localStorage.getItem('quorvane-training') || 'null');
    let rows = 0;
    for (let i = 0; head && i < head.teile; i++) {
        rows += (JSON.parse(localStorage.getItem('quorvane-training-' + i) || '[]') || []).length;
    }
    return rows;
}

// Local storage filled to the last character by another item: the page's next sample cannot be
// stored. What was stored stays, a reload brings it back, and the page says again at once that
// storage is full.
async function checkFullStorage(engine, page) {
    await waitUntil(page, 'samples stored', '(' + storedRows + ')() >= 3');
    await page.evaluate(() => {
        let low = 0;
        let high = 32 * 1024 * 1024;
        while (low < high) {
            const size = Math.ceil((low + high) / 2);
            try {
                localStorage.setItem('quorvane-look-fuellung', 'x'.repeat(size));
                low = size;
            } catch (error) {
                high = size - 1;
            }
        }
        localStorage.setItem('quorvane-look-fuellung', 'x'.repeat(low));
    });
    try {
        await waitUntil(page, 'full storage told', () =>
            !document.getElementById('speicher-warnung').hidden);
        const before = await page.evaluate(storedRows);
        await page.reload({ waitUntil: 'load', timeout: STEP_TIMEOUT_MS });
        await waitUntil(page, 'values after the reload', () =>
            document.getElementById('verbindung').getAttribute('data-zustand') === 'live');
        const after = {
            rows: await page.evaluate(storedRows),
            warning: await page.evaluate(() => (document.getElementById('speicher-warnung').hidden ? ''
                : document.getElementById('speicher-warnung').textContent)),
        };
        check(before >= 3 && after.rows >= before,
              engine + ': full storage keeps its samples across a reload', { before, after: after.rows });
        check(after.warning === 'Nicht gespeichert: Der Speicher des Browsers ist voll oder gesperrt.',
              engine + ': full storage is told again after a reload', after);
    } finally {
        await page.evaluate(() => localStorage.clear());
    }
}

function keepAwakeState(page) {
    return page.evaluate(() => ({
        note: document.getElementById('wach-text').textContent,
        state: document.getElementById('wach').getAttribute('data-zustand'),
        paused: document.getElementById('wachvideo').paused,
        activated: navigator.userActivation ? navigator.userActivation.hasBeenActive : null,
    }));
}

async function waitForAwake(page, description) {
    await waitUntil(page, description, () =>
        document.getElementById('wach').getAttribute('data-zustand') === 'an' &&
        !document.getElementById('wachvideo').paused &&
        document.getElementById('wachvideo').currentTime > 0);
    return keepAwakeState(page);
}

// The screen is kept on from the start, without a tap, and again after a reload.
async function checkKeepAwake(engine, page) {
    const first = await waitForAwake(page, 'keep-awake without a tap');
    check(first.note === 'Bildschirm bleibt an',
          engine + ': screen kept on without a tap', first);
    await page.reload({ waitUntil: 'load', timeout: STEP_TIMEOUT_MS });
    const reloaded = await waitForAwake(page, 'keep-awake after a reload');
    check(reloaded.note === 'Bildschirm bleibt an', engine + ': screen kept on after a reload',
          reloaded);
}

// What a message box shows, and whether all of it and its button fit the screen unscrolled.
function messageFit(page) {
    return page.evaluate(() => {
        const box = document.getElementById('meldung');
        const panel = box.querySelector('.meldung');
        const button = document.getElementById('erneut').getBoundingClientRect();
        const small = [];
        for (const element of panel.querySelectorAll('h2, p, a, button')) {
            const size = parseFloat(getComputedStyle(element).fontSize);
            if (size < 32) { small.push({ text: element.textContent.slice(0, 30), size }); }
        }
        return {
            shown: !box.hidden,
            kind: box.getAttribute('data-art'),
            text: box.hidden ? '' : box.innerText,
            scrolls: panel.scrollHeight > panel.clientHeight + 1,
            buttonVisible: button.top >= 0 && button.bottom <= innerHeight && button.left >= 0 &&
                           button.right <= innerWidth && button.height > 0,
            small,
        };
    });
}

// On this port the training data without a status line: Chromium refuses it, and says so in a
// box that fits every screen; Firefox reads it.
async function checkPortHint(engine, page, fixture) {
    fixture.data = 'bare';
    if (engine === 'firefox') {
        await page.reload({ waitUntil: 'load', timeout: STEP_TIMEOUT_MS });
        await waitUntil(page, 'values without a status line', () =>
            document.getElementById('verbindung').getAttribute('data-zustand') === 'live');
        return;
    }
    await page.reload({ waitUntil: 'load', timeout: STEP_TIMEOUT_MS });
    await waitUntil(page, 'port hint', () =>
        document.getElementById('meldung').getAttribute('data-art') === 'port' &&
        !document.getElementById('meldung').hidden);
    for (const viewport of VIEWPORTS) {
        await page.setViewport(viewport);
        const seen = await messageFit(page);
        const where = engine + ' ' + viewport.width + 'x' + viewport.height;
        check(!seen.scrolls && seen.buttonVisible && seen.small.length === 0,
              where + ': port hint fits with "Jetzt erneut versuchen" in view', seen);
        await page.screenshot({ path: path.join(outputFolder, engine + '-look-port-hinweis-' +
                                                viewport.width + 'x' + viewport.height + '.png') });
    }
    await page.setViewport(VIEWPORTS[1]);
}

// A failure that is not the browser's: a server that is gone, or one that resets the
// connection. Neither is explained as a browser that refuses the data.
async function checkNoFalseBlame(engine, page, fixture) {
    const port = fixture.server.address().port;
    fixture.data = 'reset';
    await page.reload({ waitUntil: 'load', timeout: STEP_TIMEOUT_MS });
    // Long enough for the page to have asked for itself, which it does after a few failures.
    const pagesBefore = fixture.pageRequests;
    const until = Date.now() + STEP_TIMEOUT_MS;
    while (fixture.pageRequests < pagesBefore + 1 && Date.now() < until) {
        await new Promise((r) => setTimeout(r, 100));
    }
    const dataBefore = fixture.dataRequests;
    while (fixture.dataRequests < dataBefore + 2 && Date.now() < until) {
        await new Promise((r) => setTimeout(r, 100));
    }
    const reset = await messageFit(page);
    if (engine === 'firefox') {
        check(reset.shown && reset.kind !== 'port' && !/lehnt/.test(reset.text),
              engine + ': a reset connection is not blamed on the browser', reset);
    }

    // Gone before the first values came: no connection, and no blame either.
    await fixture.stop();
    const fresh = await page.browser().newPage();
    let failedPolls = 0;
    fresh.on('requestfailed', (request) => {
        if (request.url().includes('.mc')) { failedPolls++; }
    });
    try {
        await fixture.listen(port);
        await fresh.goto(page.url(), { waitUntil: 'load', timeout: STEP_TIMEOUT_MS });
        await fixture.stop();
        fixture.data = 'bare';
        await waitUntil(fresh, 'no connection', () =>
            !document.getElementById('meldung').hidden &&
            document.getElementById('verbindung').getAttribute('data-zustand') === 'fehler');
        // Through a few failures, past the point where the page asks for itself.
        const until = Date.now() + STEP_TIMEOUT_MS;
        while (failedPolls < 6 && Date.now() < until) { await new Promise((r) => setTimeout(r, 100)); }
        const gone = await messageFit(fresh);
        check(gone.kind !== 'port' && /Keine Verbindung/.test(gone.text) && failedPolls >= 6,
              engine + ': a stopped server is not blamed on the browser', gone);
        // Back, as the program sends it: Chromium now does explain, Firefox shows the values.
        await fixture.listen(port);
        if (engine === 'chromium') {
            await waitUntil(fresh, 'port hint once the server answers', () =>
                document.getElementById('meldung').getAttribute('data-art') === 'port');
        } else {
            await waitUntil(fresh, 'values once the server answers', () =>
                document.getElementById('verbindung').getAttribute('data-zustand') === 'live');
        }
    } finally {
        await fresh.close();
    }
}

// The hint's link to port 80, followed before the server listens there: the page stays, says that
// it waits, and opens the address on port 80 once it answers, never the browser's error page.
async function checkWayToPort80(engine, page, fixture) {
    const port80 = new FixtureServer(fixture.page);
    try {
        await port80.listen(80);
        await port80.stop();
    } catch (error) {
        process.stdout.write('SKIPPED ' + engine + ': the way to port 80, which cannot be bound here (' +
                             error.code + ')\n');
        return;
    }
    let triesOn80 = 0;
    page.on('requestfailed', (request) => {
        if (new URL(request.url()).port === '') { triesOn80++; }
    });
    fixture.data = 'bare';
    await page.reload({ waitUntil: 'load', timeout: STEP_TIMEOUT_MS });
    await waitUntil(page, 'port hint', () =>
        document.getElementById('meldung').getAttribute('data-art') === 'port');
    await page.click('#meldung a');
    const until = Date.now() + STEP_TIMEOUT_MS;
    while (triesOn80 < 2 && Date.now() < until) { await new Promise((r) => setTimeout(r, 100)); }
    const waiting = await page.evaluate(() => ({
        href: location.href, title: document.getElementById('meldung-titel').textContent }));
    check(waiting.href === fixture.url && waiting.title === 'Warte auf den Server auf Port 80 …' &&
          triesOn80 >= 2, engine + ': the way to port 80 waits in the page', { waiting, triesOn80 });
    await port80.listen(80);
    try {
        await page.waitForFunction((target) => location.href === target,
                                   { timeout: STEP_TIMEOUT_MS, polling: 100 },
                                   'http://' + HOST + '/Crosstrainer/index.html');
        await waitUntil(page, 'the page on port 80 loaded', () =>
            document.readyState === 'complete' && !!document.getElementById('verbindung'));
    } finally {
        await port80.stop();
    }
}

// One group of checks: a failed wait ends that group only, and the next starts from a fresh load.
async function group(engine, page, fixture, checks) {
    try {
        if (!fixture.server.listening) { await fixture.listen(fixture.port); }
        fixture.data = 'values';
        fixture.body = trainingData('17.12.2026 03:00:00');
        await page.setViewport(VIEWPORTS[1]);
        await page.goto(fixture.url, { waitUntil: 'load', timeout: STEP_TIMEOUT_MS });
        await checks();
    } catch (error) {
        failures.push(engine + ': ' + String(error && error.message || error));
    }
}

async function runEngine(engine, page, fixture) {
    const scriptErrors = [];
    page.on('pageerror', (error) => scriptErrors.push(String(error.message || error)));
    const seen = {};
    await group(engine, page, fixture, async () => {
        check(await page.evaluate(() => !window.isSecureContext), engine + ': not a secure context');
        await checkKeepAwake(engine, page);
    });
    await group(engine, page, fixture, async () => {
        await waitUntil(page, 'values', () =>
            document.getElementById('verbindung').getAttribute('data-zustand') === 'live');
        await checkStatusLines(engine, page, fixture);
    });
    await group(engine, page, fixture, async () => {
        await waitUntil(page, 'values', () =>
            document.getElementById('verbindung').getAttribute('data-zustand') === 'live');
        seen.contrast = await checkDimmedFigures(engine, page, fixture);
    });
    await group(engine, page, fixture, async () => {
        await waitUntil(page, 'values', () =>
            document.getElementById('verbindung').getAttribute('data-zustand') === 'live');
        await checkUncountedAndRefused(engine, page, fixture);
    });
    await group(engine, page, fixture, async () => {
        await waitUntil(page, 'values', () =>
            document.getElementById('verbindung').getAttribute('data-zustand') === 'live');
        await checkFullStorage(engine, page);
    });
    await group(engine, page, fixture, () => checkPortHint(engine, page, fixture));
    await group(engine, page, fixture, () => checkNoFalseBlame(engine, page, fixture));
    if (engine === 'chromium') {
        await group(engine, page, fixture, () => checkWayToPort80(engine, page, fixture));
    }
    check(scriptErrors.length === 0, engine + ': no script errors', scriptErrors);
    return seen;
}

// A browser that refuses to play media without a gesture (Firefox set to block all autoplay):
// only then does the page ask for a tap, and the tap starts the video.
async function checkTapWhereRefused(fixture) {
    const settings = BROWSERS.firefox;
    const browser = await puppeteer.launch({
        browser: settings.browser, executablePath: settings.executablePath, headless: true,
        extraPrefsFirefox: Object.assign({ 'media.autoplay.default': 5 }, settings.extraPrefsFirefox),
        defaultViewport: VIEWPORTS[1],
    });
    try {
        const page = await browser.newPage();
        await page.goto(fixture.url, { waitUntil: 'load', timeout: STEP_TIMEOUT_MS });
        await waitUntil(page, 'a tap asked for', () =>
            document.getElementById('wach').getAttribute('data-zustand') === 'aus' &&
            getComputedStyle(document.getElementById('wach')).visibility === 'visible');
        const refused = await keepAwakeState(page);
        check(refused.note === 'Tippen, damit der Bildschirm anbleibt' && refused.paused,
              'firefox blocking autoplay: a tap asked for', refused);
        await page.click('#wert-Strecke');
        const tapped = await waitForAwake(page, 'keep-awake after the tap');
        check(tapped.note === 'Bildschirm bleibt an', 'firefox blocking autoplay: the tap starts it',
              tapped);
    } catch (error) {
        failures.push('firefox blocking autoplay: ' + String(error && error.message || error));
    } finally {
        await browser.close();
    }
}

async function main() {
    if (!pageFile || !outputFolder) {
        process.stderr.write('usage: node check-look.cjs <index.html> <output folder>\n');
        return 2;
    }
    fs.mkdirSync(outputFolder, { recursive: true });
    let failedEngines = 0;
    for (const engine of Object.keys(BROWSERS)) {
        const fixture = new FixtureServer(fs.readFileSync(pageFile));
        const port = await fixture.listen(0);
        fixture.port = port;
        fixture.url = 'http://' + HOST + ':' + port + '/Crosstrainer/index.html';
        const settings = BROWSERS[engine];
        const browser = await puppeteer.launch({
            browser: settings.browser, executablePath: settings.executablePath, headless: true,
            args: settings.args, extraPrefsFirefox: settings.extraPrefsFirefox,
            defaultViewport: VIEWPORTS[1],
        });
        const before = failures.length;
        try {
            const page = await browser.newPage();
            const seen = await runEngine(engine, page, fixture);
            process.stdout.write(engine + ' ' + JSON.stringify(seen) + '\n');
        } catch (error) {
            failures.push(engine + ': ' + String(error && error.stack || error));
        } finally {
            await browser.close();
            if (engine === 'firefox') {
                if (!fixture.server.listening) { await fixture.listen(fixture.port); }
                fixture.data = 'values';
                await checkTapWhereRefused(fixture);
            }
            await fixture.stop().catch(() => {});
        }
        if (failures.length > before) { failedEngines++; }
    }
    for (const failure of failures) { process.stdout.write('FAILED ' + failure + '\n'); }
    return failedEngines;
}

main().then((code) => { process.exitCode = code; }, (error) => {
    process.stderr.write(String(error && error.stack || error) + '\n');
    process.exitCode = 1;
});
