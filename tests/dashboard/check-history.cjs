'use strict';
// The dashboard's view of the workouts the program recorded, in Debian's headless Chromium and
// Firefox ESR, on a plain-http host name that the browser alone maps to 127.0.0.1, with the
// tablet's clock in Berlin:
//
//   node check-history.cjs <index.html> <output folder>
//
// A small server of this script's own on loopback answers as the program does while it records
// workouts: the page, the training data, /Trainings/liste.json and the TCX files it names (the
// real program serves /Trainings/ only with a device). In each engine:
//   - the header's symbol takes so little room that the connection's texts stay whole beside it;
//   - the symbol opens the view: the workout in progress at the top, refreshed while the view is
//     open; the workouts newest first in local time, with their totals per month and per ISO week
//     (a week across the turn of the year named under both months); pulse 0 as "–";
//   - each workout's TCX link downloads the file the program serves, byte for byte;
//   - at 1024x600, 1280x800, 800x1280 and 600x1024: no text below 32 px, none cut at the side,
//     every text at a contrast of at least 4.5:1, the page no wider and no higher than the screen
//     (the list scrolls in itself);
//   - closed by its button, by the symbol, by Escape and by the browser's way back, the live view is as it was:
//     the header and tiles of the same size, the figures as large; and the list is no longer asked
//     for, nor while the page is hidden;
//   - a 404 in place of the list, and no answer at all: the note that workouts are kept only with
//     a device.
// Each failed check is printed as a FAILED line; the exit code is the number of engines that
// failed.

const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { browserSettings } = require('./browsers.cjs');
const { LoopbackServer, checkRecord } = require('./fixture.cjs');

const [pageFile, outputFolder] = process.argv.slice(2);
const HOST = 'quorvane-verlauf.test';
const VIEWPORTS = [{ width: 1024, height: 600 }, { width: 1280, height: 800 },
                   { width: 800, height: 1280 }, { width: 600, height: 1024 }];
const STEP_TIMEOUT_MS = 45000;
const MIN_TEXT_PX = 32;
const MIN_CONTRAST = 4.5;
const NOTE = 'Trainings werden nur mit angeschlossenem Gerät auf diesem Rechner gespeichert.';
// The live view's polls: once a second. This many of them with no request for the list shows
// that the list (asked for every five seconds while open) is no longer asked for.
const POLLS_WITHOUT_LIST = 7;

const TRAINING_DATA = ['Trainingzeit;00:12:31', 'Strecke;3,40', 'Tempo;7,1', 'Energie;180,5',
                       'Puls;92', 'Statuszeile1;18.12.2026 10:00:00'].join('\r\n') + '\r\n';

// Three workouts: one in the first week of 2027 that began in December 2026, one without pulse.
const WORKOUTS = [
    { name: '2027-01-02_10-00-00.tcx', start: '2027-01-02T09:00:00.000Z', seconds: 1834.5,
      meters: 5210.3, kcal: 312, pulse: 128 },
    { name: '2026-12-31_18-00-00.tcx', start: '2026-12-31T17:00:00.000Z', seconds: 3600,
      meters: 10000, kcal: 600, pulse: 0 },
    { name: '2026-12-20_23-30-00.tcx', start: '2026-12-20T22:30:00.000Z', seconds: 600,
      meters: 2000, kcal: 100, pulse: 110 },
];
// What the view says of them, line by line, newest first.
const EXPECTED_LINES = [
    'Januar 2027 1 Training 00:30:34 5,21 km 312 kcal',
    'KW 53: 28.12.2026–03.01.2027 2 Trainings 01:30:34 15,21 km 912 kcal',
    'Sa 02.01.2027 10:00 TCX Dauer 00:30:34 Strecke 5,21 km Energie 312 kcal Puls 128 1/min',
    'Dezember 2026 2 Trainings 01:10:00 12,00 km 700 kcal',
    'KW 53: 28.12.2026–03.01.2027 2 Trainings 01:30:34 15,21 km 912 kcal',
    'Do 31.12.2026 18:00 TCX Dauer 01:00:00 Strecke 10,00 km Energie 600 kcal Puls –',
    'KW 51: 14.12.–20.12.2026 1 Training 00:10:00 2,00 km 100 kcal',
    'So 20.12.2026 23:30 TCX Dauer 00:10:00 Strecke 2,00 km Energie 100 kcal Puls 110 1/min',
];

function tcxOf(name) {
    return '<?xml version="1.0" encoding="UTF-8"?>\n<TrainingCenterDatabase xmlns=' +
        '"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2"><Activities><Activity ' +
        'Sport="Other"><Id>' + name + '</Id></Activity></Activities></TrainingCenterDatabase>\n';
}

// list: 'list' (as the program answers while it records), 'missing' (404, as without a device),
// 'reset' (no answer).
class FixtureServer extends LoopbackServer {
    constructor(page) {
        super();
        this.page = page;
        this.list = 'list';
        this.current = { start: '2027-01-03T08:00:00.000Z', seconds: 61, meters: 200, kcal: 9, pulse: 0 };
        this.dataRequests = 0;
        this.listRequests = 0;
    }

    answerTrainings(socket, requestPath) {
        if (requestPath === '/Trainings/liste.json') {
            this.listRequests++;
            if (this.list === 'reset') { socket.resetAndDestroy(); return; }
            if (this.list === 'missing') {
                socket.end('HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n');
                return;
            }
            const body = JSON.stringify({ current: this.current, workouts: WORKOUTS });
            socket.end('HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\n' +
                       'Cache-Control: no-store\r\nContent-Length: ' + Buffer.byteLength(body) +
                       '\r\n\r\n' + body);
            return;
        }
        const name = requestPath.slice('/Trainings/'.length);
        if (WORKOUTS.some((w) => w.name === name)) {
            const body = tcxOf(name);
            socket.end('HTTP/1.1 200 OK\r\nContent-Type: application/xml; charset=utf-8\r\n' +
                       'Content-Disposition: attachment; filename="' + name + '"\r\nContent-Length: ' +
                       Buffer.byteLength(body) + '\r\n\r\n' + body);
            return;
        }
        socket.end('HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n');
    }

    answer(socket, head) {
        const requestPath = head.split(' ')[1] || '';
        if (requestPath.startsWith('/Trainings/')) {
            this.answerTrainings(socket, requestPath);
        } else if (requestPath.includes('.mc')) {
            this.dataRequests++;
            socket.end('HTTP/1.1 200 OK\r\n\r\n' + TRAINING_DATA);
        } else {
            socket.end(Buffer.concat([Buffer.from('HTTP/1.1 200 OK\r\n\r\n'), this.page]));
        }
    }
}

const { failures, check, waitUntil } = checkRecord(STEP_TIMEOUT_MS);

// Waits for the live view's polls to reach `count`; a loaded machine may be slow.
async function waitForPolls(fixture, count) {
    const until = Date.now() + STEP_TIMEOUT_MS;
    while (fixture.dataRequests < count && Date.now() < until) {
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
    if (fixture.dataRequests < count) { throw new Error('the live view stopped polling'); }
}

// What must be as it was once the view is closed: the header, the tiles, the figures. The figures
// are fitted on the screen's resize event and drawn with each answer: measured after two more.
async function measureLive(page, fixture) {
    await waitForPolls(fixture, fixture.dataRequests + 2);
    return page.evaluate(() => {
        const height = (e) => e.getBoundingClientRect().height;
        return {
            header: height(document.querySelector('.kopf')),
            tiles: [...document.querySelectorAll('.kachel')].map(height),
            figures: [...document.querySelectorAll('.wert')].map((e) =>
                Math.round(parseFloat(getComputedStyle(e).fontSize))),
            chart: height(document.querySelector('.diagramm svg')),
        };
    });
}

// Every text a person sees in the view and the header: its size, whether it is cut at the side
// (by the screen or by its entry), and its contrast (WCAG 2) over the first background behind it.
function measureView(page) {
    return page.evaluate(() => {
        const rgba = (text) => {
            const parts = (text.match(/[\d.]+/g) || ['0', '0', '0', '0']).map(Number);
            return { r: parts[0], g: parts[1], b: parts[2], a: parts.length > 3 ? parts[3] : 1 };
        };
        const luminance = (c) => {
            const channel = (v) => {
                const s = v / 255;
                return s <= 0.03928 ? s / 12.92 : Math.pow((s + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
        };
        const background = (element) => {
            for (let e = element; e; e = e.parentElement) {
                const colour = rgba(getComputedStyle(e).backgroundColor);
                if (colour.a > 0) { return colour; }
            }
            return { r: 255, g: 255, b: 255, a: 1 };
        };
        const small = [];
        const cut = [];
        const faint = [];
        const roots = [document.getElementById('trainings'), document.querySelector('.kopf')];
        for (const root of roots) {
            const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
            for (let node = walker.nextNode(); node; node = walker.nextNode()) {
                const shown = node.textContent.trim();
                const element = node.parentElement;
                if (!shown || element.getClientRects().length === 0) { continue; }
                const style = getComputedStyle(element);
                if (style.visibility !== 'visible' || style.display === 'none') { continue; }
                // The connection's text may end in "…" where the header is short of room, as before.
                if (element.id === 'verbindung') { continue; }
                const size = parseFloat(style.fontSize);
                if (size < 32) { small.push({ text: shown.slice(0, 30), size }); }
                const range = document.createRange();
                range.selectNodeContents(node);
                const box = range.getBoundingClientRect();
                const holder = element.closest('li, .tr-aktuell, .tr-hinweis');
                const frame = holder ? holder.getBoundingClientRect() : { left: 0, right: innerWidth };
                if (box.left < Math.max(0, frame.left) - 0.5 ||
                    box.right > Math.min(innerWidth, frame.right) + 0.5) {
                    cut.push(shown.slice(0, 30));
                }
                const fg = rgba(style.color);
                const a = luminance(fg);
                const b = luminance(background(element));
                const contrast = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
                if (contrast < 4.5) { faint.push({ text: shown.slice(0, 30), contrast }); }
            }
        }
        const root = document.scrollingElement;
        const view = document.getElementById('trainings');
        return {
            small, cut, faint,
            pageWidth: Math.max(root.scrollWidth, document.body.scrollWidth),
            pageHeight: root.scrollHeight,
            viewScrolls: view.scrollHeight > view.clientHeight,
            viewport: { width: innerWidth, height: innerHeight },
        };
    });
}

// What the view shows: the note, the workout in progress, and each line of the list as one text.
function readView(page) {
    return page.evaluate(() => {
        // Each text of an element, as a person reads them apart.
        const words = (e) => {
            const parts = [];
            const walker = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
            for (let node = walker.nextNode(); node; node = walker.nextNode()) {
                const text = node.textContent.replace(/\s+/g, ' ').trim();
                if (text) { parts.push(text); }
            }
            return parts.join(' ');
        };
        const view = document.getElementById('trainings');
        const current = document.getElementById('tr-aktuell');
        const list = document.getElementById('tr-liste');
        const links = [...view.querySelectorAll('a')].map((a) => ({
            href: a.getAttribute('href'), download: a.getAttribute('download'), text: words(a) }));
        return {
            open: !view.hidden && getComputedStyle(view).display !== 'none',
            liveHidden: getComputedStyle(document.querySelector('.werte')).display === 'none',
            note: document.getElementById('tr-hinweis').hidden ? '' : words(document.getElementById('tr-hinweis')),
            current: current.hidden ? '' : words(current),
            currentAbove: !current.hidden &&
                current.getBoundingClientRect().bottom <= list.getBoundingClientRect().top + 0.5,
            lines: [...list.children].map(words),
            links,
            expanded: document.getElementById('trainings-knopf').getAttribute('aria-expanded'),
        };
    });
}

async function openView(page) {
    await page.click('#trainings-knopf');
    await waitUntil(page, 'the view open', () => !document.getElementById('trainings').hidden);
}

async function viewClosed(page, how) {
    await waitUntil(page, 'the view closed by ' + how, () =>
        document.getElementById('trainings').hidden &&
        getComputedStyle(document.querySelector('.werte')).display !== 'none');
}

// The TCX file as the browser saved it, once it is complete.
async function waitForDownload(folder, name) {
    const file = path.join(folder, name);
    const until = Date.now() + STEP_TIMEOUT_MS;
    while (Date.now() < until) {
        const names = fs.existsSync(folder) ? fs.readdirSync(folder) : [];
        const inProgress = names.some((n) => /\.(part|crdownload)$/.test(n));
        if (!inProgress && fs.existsSync(file) && fs.statSync(file).size > 0) {
            return fs.readFileSync(file, 'utf8');
        }
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
    return null;
}

// The header's symbol for the view takes little room: what the connection says beside the title
// stays whole in landscape, and the header as high as without it.
const CONNECTION_TEXTS = ['Verbunden', 'Warte auf den Server …', 'Keine Trainingsdaten',
                          'Warte auf Port 80 …', 'Keine Verbindung', 'Werte ungültig'];

function measureHeader(page) {
    return page.evaluate((texts) => {
        const connection = document.getElementById('verbindung');
        const before = connection.textContent;
        const cut = texts.filter((text) => {
            connection.textContent = text;
            return connection.scrollWidth > connection.clientWidth + 0.5;
        });
        connection.textContent = before;
        const buttons = [...document.querySelectorAll('.kopf button')].filter((b) => !b.hidden)
            .map((b) => b.getBoundingClientRect());
        const rows = new Set(buttons.map((r) => Math.round(r.top))).size;
        const symbol = document.getElementById('trainings-knopf').getBoundingClientRect();
        return { cut, rows, symbol: { width: symbol.width, height: symbol.height },
                 buttonHeight: buttons[buttons.length - 1].height };
    }, CONNECTION_TEXTS);
}

async function checkList(engine, page, fixture, downloads) {
    const live = [];
    for (const viewport of VIEWPORTS) {
        await page.setViewport(viewport);
        live.push(await measureLive(page, fixture));
        const where = engine + ' ' + viewport.width + 'x' + viewport.height;
        const header = await measureHeader(page);
        check(header.cut.length === 0, where + ': the connection\'s texts stay whole beside the symbol', header);
        check(header.rows === 1 && header.symbol.height === header.buttonHeight &&
              header.symbol.width >= 40 && header.symbol.width <= 64,
              where + ': the symbol a button among the others, on one row', header);
    }
    await page.setViewport(VIEWPORTS[1]);
    await openView(page);
    await waitUntil(page, 'the list', () => document.querySelectorAll('#tr-liste .tr-training').length === 3);
    const shown = await readView(page);
    check(shown.liveHidden && shown.expanded === 'true', engine + ': the view in place of the figures', shown);
    check(JSON.stringify(shown.lines) === JSON.stringify(EXPECTED_LINES),
          engine + ': workouts newest first with their totals per month and week', shown.lines);
    check(shown.current === 'Läuft seit So 03.01.2027 09:00 Dauer 00:01:01 Strecke 0,20 km Energie 9 kcal Puls –' &&
          shown.currentAbove, engine + ': the workout in progress at the top', shown);
    check(shown.note === '', engine + ': no note beside the list', shown.note);
    check(shown.links.length === 3 && shown.links.every((link, i) =>
              link.href === '/Trainings/' + WORKOUTS[i].name && link.download === WORKOUTS[i].name),
          engine + ': each workout links its TCX file for download', shown.links);

    // As the view first opens (the one under docs/ comes from Chromium's).
    await page.screenshot({ path: path.join(outputFolder, engine + '-verlauf.png') });

    // The workout in progress grows while the view is open.
    fixture.current = Object.assign({}, fixture.current, { seconds: 75.9, meters: 260, pulse: 131 });
    await waitUntil(page, 'the workout in progress refreshed', () =>
        /00:01:15.*0,26 km.*131 1\/min/.test(document.getElementById('tr-aktuell').textContent));

    // The second workout's file, as the program serves it.
    await page.click('#tr-liste > li:nth-child(6) .tr-datei');
    const saved = await waitForDownload(downloads, WORKOUTS[1].name);
    check(saved === tcxOf(WORKOUTS[1].name), engine + ': the TCX link saves the program\'s file',
          saved && saved.slice(0, 80));
    check(await page.evaluate(() => !document.getElementById('trainings').hidden && location.hash === '#trainings'),
          engine + ': the download leaves the view open');

    for (const viewport of VIEWPORTS) {
        const where = engine + ' ' + viewport.width + 'x' + viewport.height;
        await page.setViewport(viewport);
        const seen = await measureView(page);
        check(seen.small.length === 0, where + ': no text in the view below ' + MIN_TEXT_PX + ' px', seen.small);
        check(seen.cut.length === 0, where + ': no text in the view cut at the side', seen.cut);
        check(seen.faint.length === 0, where + ': every text at a contrast of ' + MIN_CONTRAST + ':1', seen.faint);
        check(seen.pageWidth <= viewport.width && seen.pageHeight <= viewport.height,
              where + ': the page as large as the screen, the list scrolling in itself', seen);
        await page.screenshot({ path: path.join(outputFolder, engine + '-verlauf-' + viewport.width + 'x' +
                                                viewport.height + '.png') });
    }

    // Closed: the live view as it was, and the list no longer asked for.
    await page.setViewport(VIEWPORTS[1]);
    await page.click('#tr-zurueck');
    await viewClosed(page, '"Zurück zur Anzeige"');
    check(await page.evaluate(() => document.activeElement === document.getElementById('trainings-knopf')),
          engine + ': closed, the focus on the symbol that opens the view');
    const asked = fixture.listRequests;
    await waitForPolls(fixture, fixture.dataRequests + POLLS_WITHOUT_LIST);
    check(fixture.listRequests === asked, engine + ': closed, the list is not asked for',
          { before: asked, after: fixture.listRequests });
    for (const [i, viewport] of VIEWPORTS.entries()) {
        await page.setViewport(viewport);
        const after = await measureLive(page, fixture);
        check(JSON.stringify(after) === JSON.stringify(live[i]),
              engine + ' ' + viewport.width + 'x' + viewport.height + ': the live view as it was',
              { before: live[i], after });
    }
    await page.setViewport(VIEWPORTS[1]);
    check(await page.evaluate(() => location.hash === ''), engine + ': closed, no "#trainings" left');
}

// Escape and the browser's way back close the view too; hidden, the page asks for nothing.
async function checkClosingAndHidden(engine, page, fixture) {
    await openView(page);
    await page.keyboard.press('Escape');
    await viewClosed(page, 'Escape');
    await openView(page);
    // As a tablet's back button: the step that opening the view added.
    await page.evaluate(() => { history.back(); });
    await viewClosed(page, 'the way back');
    check(await page.evaluate(() => !!document.getElementById('wert-Tempo') && location.hash === ''),
          engine + ': the way back stays on the page');

    // Opened by its address, as after a reload with the view open: closing stays on this page.
    await page.goto(fixture.url + '#trainings', { waitUntil: 'load', timeout: STEP_TIMEOUT_MS });
    await waitUntil(page, 'the view open from its address', () =>
        !document.getElementById('trainings').hidden &&
        document.querySelectorAll('#tr-liste .tr-training').length === 3);
    await page.evaluate(() => { window.diesesDokument = true; });
    await page.click('#tr-zurueck');
    await viewClosed(page, '"Zurück zur Anzeige"');
    check(await page.evaluate(() => window.diesesDokument === true && location.hash === ''),
          engine + ': closing a view opened by its address stays on the page');

    await openView(page);
    await waitUntil(page, 'the list', () => document.querySelectorAll('#tr-liste .tr-training').length === 3);
    await page.evaluate(() => {
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
        document.dispatchEvent(new Event('visibilitychange'));
    });
    const asked = fixture.listRequests;
    await waitForPolls(fixture, fixture.dataRequests + POLLS_WITHOUT_LIST);
    check(fixture.listRequests === asked, engine + ': hidden, the list is not asked for',
          { before: asked, after: fixture.listRequests });
    await page.evaluate(() => {
        delete document.visibilityState;
        document.dispatchEvent(new Event('visibilitychange'));
    });
    const until = Date.now() + STEP_TIMEOUT_MS;
    while (fixture.listRequests === asked && Date.now() < until) {
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
    check(fixture.listRequests > asked, engine + ': shown again, the list is asked for');
    await page.click('#trainings-knopf');
    await viewClosed(page, 'the header\'s symbol');
}

// Without the list (the program without a device, or not there): the note, readable.
async function checkNote(engine, page, fixture) {
    for (const mode of ['missing', 'reset']) {
        fixture.list = mode;
        await page.goto(fixture.url, { waitUntil: 'load', timeout: STEP_TIMEOUT_MS });
        await openView(page);
        await waitUntil(page, 'the note (' + mode + ')', (note) =>
            document.getElementById('tr-hinweis').textContent === note &&
            !document.getElementById('tr-hinweis').hidden, NOTE);
        const shown = await readView(page);
        check(shown.lines.length === 0 && shown.current === '', engine + ' ' + mode + ': no list beside the note',
              shown);
        for (const viewport of mode === 'missing' ? VIEWPORTS : []) {
            const where = engine + ' ' + viewport.width + 'x' + viewport.height;
            await page.setViewport(viewport);
            const seen = await measureView(page);
            check(seen.small.length === 0 && seen.cut.length === 0 && seen.faint.length === 0,
                  where + ': the note readable and whole', seen);
            await page.screenshot({ path: path.join(outputFolder, engine + '-verlauf-hinweis-' +
                                                    viewport.width + 'x' + viewport.height + '.png') });
        }
        await page.setViewport(VIEWPORTS[1]);
    }
    fixture.list = 'list';
}

async function group(engine, page, fixture, checks) {
    try {
        fixture.list = 'list';
        await page.setViewport(VIEWPORTS[1]);
        await page.goto(fixture.url, { waitUntil: 'load', timeout: STEP_TIMEOUT_MS });
        await waitUntil(page, 'values', () =>
            document.getElementById('verbindung').getAttribute('data-zustand') === 'live');
        await checks();
    } catch (error) {
        failures.push(engine + ': ' + String(error && error.message || error));
    }
}

async function runEngine(engine, browser, fixture, downloads) {
    const page = await browser.newPage();
    if (engine === 'chromium') {
        const session = await page.createCDPSession();
        await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    }
    const scriptErrors = [];
    page.on('pageerror', (error) => scriptErrors.push(String(error.message || error)));
    await group(engine, page, fixture, () => checkList(engine, page, fixture, downloads));
    await group(engine, page, fixture, () => checkClosingAndHidden(engine, page, fixture));
    await group(engine, page, fixture, () => checkNote(engine, page, fixture));
    check(scriptErrors.length === 0, engine + ': no script errors', scriptErrors);
}

async function main() {
    if (!pageFile || !outputFolder) {
        process.stderr.write('usage: node check-history.cjs <index.html> <output folder>\n');
        return 2;
    }
    fs.mkdirSync(outputFolder, { recursive: true });
    let failedEngines = 0;
    for (const engine of ['chromium', 'firefox']) {
        const downloads = path.join(outputFolder, engine + '-downloads');
        fs.rmSync(downloads, { recursive: true, force: true });
        fs.mkdirSync(downloads, { recursive: true });
        const settings = browserSettings(HOST, {
            'browser.download.dir': downloads,
            'browser.download.folderList': 2,
            'browser.download.useDownloadDir': true,
            'browser.download.always_ask_before_handling_new_types': false,
        })[engine];
        const fixture = new FixtureServer(fs.readFileSync(pageFile));
        const port = await fixture.listen();
        fixture.url = 'http://' + HOST + ':' + port + '/Crosstrainer/index.html';
        const before = failures.length;
        let browser = null;
        try {
            browser = await puppeteer.launch({
                browser: settings.browser, executablePath: settings.executablePath, headless: true,
                args: settings.args, extraPrefsFirefox: settings.extraPrefsFirefox,
                defaultViewport: VIEWPORTS[1],
                // The tablet's clock: local times and weeks are Berlin's.
                env: Object.assign({}, process.env, { TZ: 'Europe/Berlin' }),
            });
            await runEngine(engine, browser, fixture, downloads);
        } catch (error) {
            failures.push(engine + ': ' + String(error && error.stack || error));
        } finally {
            if (browser) { await browser.close(); }
            await fixture.stop().catch(() => {});
        }
        if (failures.length > before) { failedEngines++; }
    }
    for (const failure of failures) { process.stdout.write('FAILED ' + failure + '\n'); }
    if (failures.length === 0) { process.stdout.write('history view ok in chromium and firefox\n'); }
    return failedEngines;
}

main().then((code) => { process.exitCode = code; }, (error) => {
    process.stderr.write(String(error && error.stack || error) + '\n');
    process.exitCode = 1;
});
