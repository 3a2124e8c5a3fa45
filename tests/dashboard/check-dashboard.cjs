'use strict';
// Drives the dashboard in one of Debian's headless browsers, Chromium or Firefox ESR, and reports
// what the rendered page shows. One driver for both: puppeteer-core speaks the DevTools protocol
// to Chromium and WebDriver BiDi to Firefox.
//
//   node check-dashboard.cjs chromium|firefox live|values|hint|device <url> <output folder>
//
// Every observation goes to stdout as one line "<EVENT> <json>", so that the test that started
// this script can act on the running server between the steps (stop it, start it again) and make
// its own assertions. A step that times out prints "FAILED <json>" and ends with exit code 1.
//
// live:   on a host name that is not a secure context, as a tablet reaches the page: START with
//         the note that asks for a tap, AWAKE once a tap has started the keep-awake video and it
//         runs again after the page was hidden and shown, LIVE once the values appear and advance
//         (screenshots in landscape and portrait), RELOADED once a reload has brought the session
//         back; once the server has gone, BACK after "Training beenden" was left again by its
//         button and by Escape, RECORDING once the server is back and the same training grows,
//         WAITING once the page shows that the server has gone again; then "Training beenden",
//         "Weiter" asked about and kept (ASKED), both files saved (SAVED, with a screenshot of the
//         summary), "Weiter" (NEW), and RESUMED once values advance again, the page has warned at
//         once that another tab took storage over, and values come also after a reload with
//         damaged local storage.
// values: LIVE once the values appear and advance.
// hint:   HINT once the page explains why it cannot read the training data.
// device: with the program reading a simulated device, SENDING once its values advance; once the
//         device has gone silent (the test tells it to), SILENT when the tiles say so and six
//         more answers have come meanwhile; SENDING_AGAIN once it sends again, with the seconds
//         since the silence was shown.

const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { browserSettings } = require('./browsers.cjs');

const [engine, mode, url, outputFolder] = process.argv.slice(2);
// A tablet's page is served from a plain-http address that is not "localhost": a name that
// resolves to loopback inside the browser only, so nothing leaves this machine.
const TABLET_HOST = 'quorvane-tablet.test';
const downloadFolder = path.join(outputFolder, engine + '-downloads');
const BROWSERS = browserSettings(TABLET_HOST, {
    'browser.download.dir': downloadFolder,
    'browser.download.folderList': 2,
    'browser.download.useDownloadDir': true,
    'browser.download.always_ask_before_handling_new_types': false,
});
// Text is read from two metres: nothing smaller, except the chart's axis labels.
const MIN_TEXT_PX = 32;
// Chromium's screenshots keep their plain names: the ones under docs/ come from them.
const screenshotPrefix = engine === 'chromium' ? '' : engine + '-';
// Generous: a loaded two-core machine may take a while to start the browser and to deliver the
// window's ticks. Nothing here waits a fixed time; each step waits for the page to show something.
const STEP_TIMEOUT_MS = 45000;
const LANDSCAPE = { width: 1280, height: 800 };
const PORTRAIT = { width: 800, height: 1280 };

function report(event, data) {
    process.stdout.write(event + ' ' + JSON.stringify(data) + '\n');
}

// What a person sees: the values, the status lines, the connection state and the message box,
// and whether the inline styles were applied although the server sends no content type.
async function observe(page) {
    return page.evaluate((minTextPx) => {
        const text = (id) => (document.getElementById(id) || {}).textContent || '';
        const message = document.getElementById('meldung');
        const values = {};
        for (const key of ['Trainingzeit', 'Strecke', 'Tempo', 'Energie', 'Puls']) {
            values[key] = text('wert-' + key);
        }
        // Each value with its unit must lie inside its tile, and the page must fit the screen
        // without scrolling.
        const overflowing = [];
        for (const value of document.querySelectorAll('.wertzeile')) {
            const inner = value.getBoundingClientRect();
            const outer = value.closest('.wertfeld').getBoundingClientRect();
            if (inner.left < outer.left - 0.5 || inner.right > outer.right + 0.5 ||
                inner.top < outer.top - 0.5 || inner.bottom > outer.bottom + 0.5) {
                overflowing.push(value.id);
            }
        }
        // Every text a person sees, at its computed size; and whether it is cut off by the screen
        // or its tile. A message box may scroll, but not cut its lines at the side.
        const smallTexts = [];
        const clippedTexts = [];
        const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            const shown = node.textContent.trim();
            const element = node.parentElement;
            if (!shown || element.closest('.achse, script, style, noscript') ||
                element.getClientRects().length === 0) {
                continue;
            }
            const style = getComputedStyle(element);
            if (style.visibility !== 'visible') { continue; }
            const size = parseFloat(style.fontSize);
            if (size < minTextPx) { smallTexts.push({ text: shown.slice(0, 40), size }); }
            const range = document.createRange();
            range.selectNodeContents(node);
            const box = range.getBoundingClientRect();
            const holder = element.closest('.kachel, .meldung');
            const frame = holder ? holder.getBoundingClientRect()
                                 : { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
            const scrolls = holder && holder.classList.contains('meldung');
            if (box.left < frame.left - 0.5 || box.right > frame.right + 0.5 ||
                (!scrolls && (box.top < frame.top - 0.5 || box.bottom > frame.bottom + 0.5))) {
                clippedTexts.push(shown.slice(0, 40));
            }
        }
        // Nothing covers the middle of the box: a person can read it.
        const onTop = (box) => {
            const area = box.getBoundingClientRect();
            const hit = document.elementFromPoint(area.left + area.width / 2, area.top + area.height / 2);
            return !!hit && box.contains(hit);
        };
        const dot = getComputedStyle(document.getElementById('verbindung'), '::before');
        const video = document.getElementById('wachvideo');
        // The part of the keep-awake video inside the window: mobile Chromium keeps the screen on
        // for a muted video only when most of it is on screen and it covers a fifth of the screen.
        const frame = video.getBoundingClientRect();
        const onScreen = Math.max(0, Math.min(frame.right, innerWidth) - Math.max(frame.left, 0)) *
                         Math.max(0, Math.min(frame.bottom, innerHeight) - Math.max(frame.top, 0));
        const root = document.scrollingElement;
        return {
            values,
            units: [...document.querySelectorAll('.einheit')].map((unit) => unit.textContent),
            programLine: text('programm'),
            deviceNote: document.getElementById('geraet').hidden ? '' : text('geraet'),
            deviceNoteOnTop: !document.getElementById('geraet').hidden &&
                onTop(document.getElementById('geraet')),
            storageWarning: document.getElementById('speicher-warnung').hidden ? ''
                : text('speicher-warnung'),
            Statuszeile1: text('Statuszeile1'),
            Statuszeile2: text('Statuszeile2'),
            connection: document.getElementById('verbindung').getAttribute('data-zustand'),
            connectionText: text('verbindung'),
            messageShown: !message.hidden,
            messageKind: message.getAttribute('data-art') || '',
            messageText: message.hidden ? '' : message.innerText,
            chartStart: text('zeit-von'),
            chartPoints: (document.getElementById('kurve-Energie').getAttribute('d').match(/[ML]/g) || []).length,
            contentType: document.contentType,
            characterSet: document.characterSet,
            bodyBackground: getComputedStyle(document.body).backgroundColor,
            distanceFontPx: parseFloat(getComputedStyle(document.getElementById('wert-Strecke')).fontSize),
            fullscreenButton: text('vollbild'),
            smallTexts,
            clippedTexts,
            dotPx: Math.min(parseFloat(dot.width), parseFloat(dot.height)),
            trainingTimeLabel: document.querySelector('.kachel-zeit h2').textContent,
            legend: document.querySelector('.legende').innerText.replace(/\s+/g, ' ').trim(),
            secureContext: window.isSecureContext,
            wakeLockApi: 'wakeLock' in navigator,
            wakeNote: text('wach-text'),
            wakeVideo: {
                paused: video.paused, currentTime: video.currentTime, source: video.currentSrc.slice(0, 16),
                shareOfScreen: onScreen / (innerWidth * innerHeight),
                shareOnScreen: onScreen / Math.max(1, frame.width * frame.height),
                // Firefox keeps the screen on only for a video with a sound track; only it says.
                soundTrack: 'mozHasAudio' in video ? video.mozHasAudio : null,
            },
            hidden: document.hidden,
            summaryShown: !document.getElementById('zusammenfassung').hidden,
            summaryText: document.getElementById('zusammenfassung').hidden ? ''
                : document.getElementById('zusammenfassung').innerText,
            summaryOnTop: onTop(document.querySelector('#zusammenfassung .meldung')),
            overflowing,
            fitsViewport: root.scrollWidth <= innerWidth && root.scrollHeight <= innerHeight,
            viewport: { width: innerWidth, height: innerHeight },
        };
    }, MIN_TEXT_PX);
}

function number(text) {
    return parseFloat(String(text).replace(',', '.'));
}

async function waitUntil(page, description, predicate, argument) {
    try {
        await page.waitForFunction(predicate, { timeout: STEP_TIMEOUT_MS, polling: 100 }, argument);
    } catch (error) {
        const seen = await observe(page).catch(() => null);
        report('FAILED', { step: description, error: String(error.message || error), seen });
        throw error;
    }
}

function screenshot(page, name) {
    return page.screenshot({ path: path.join(outputFolder, screenshotPrefix + name) });
}

async function runValues(page) {
    await waitUntil(page, 'values appear', () =>
        document.getElementById('verbindung').getAttribute('data-zustand') === 'live' &&
        /^\d+[.,]\d\d$/.test(document.getElementById('wert-Strecke').textContent));
    const first = await observe(page);

    await waitUntil(page, 'values advance', (before) =>
        document.getElementById('wert-Strecke').textContent !== before.Strecke &&
        document.getElementById('wert-Trainingzeit').textContent !== before.Trainingzeit,
        first.values);
    // A few seconds of history, so that the chart has a line to show.
    await waitUntil(page, 'chart fills', () =>
        (document.getElementById('kurve-Energie').getAttribute('d').match(/L/g) || []).length >= 5);
    const second = await observe(page);
    await screenshot(page, 'dashboard-live.png');

    await page.setViewport(PORTRAIT);
    await waitUntil(page, 'portrait poll', (before) =>
        document.getElementById('wert-Trainingzeit').textContent !== before, second.values.Trainingzeit);
    const portrait = await observe(page);
    await screenshot(page, 'dashboard-live-portrait.png');
    await page.setViewport(LANDSCAPE);

    report('LIVE', { first, second, portrait });
}

// The keep-awake video plays: not paused, and its time moves on from where it was seen.
async function waitForAwakeVideo(page, description) {
    await waitUntil(page, description + ': playing', () =>
        !document.getElementById('wachvideo').paused &&
        document.getElementById('wachvideo').currentTime > 0);
    const seen = await page.evaluate(() => document.getElementById('wachvideo').currentTime);
    await waitUntil(page, description + ': time advances', (before) =>
        !document.getElementById('wachvideo').paused &&
        document.getElementById('wachvideo').currentTime !== before, seen);
    return observe(page);
}

async function runKeepAwake(browser, page) {
    await waitUntil(page, 'values appear', () =>
        document.getElementById('verbindung').getAttribute('data-zustand') === 'live');
    report('START', { start: await observe(page) });

    // A tap anywhere: on the distance tile, which does nothing else.
    const tile = await page.$('#wert-Strecke');
    await tile.click();
    const tapped = await waitForAwakeVideo(page, 'after the tap');

    // Another tab in front hides the page for real. Chromium pauses a hidden page's video
    // itself; other browsers may, so it is paused here too: the page must start it again.
    const other = await browser.newPage();
    await other.bringToFront();
    await waitUntil(page, 'page hidden', () => document.hidden);
    await page.evaluate(() => document.getElementById('wachvideo').pause());
    const hidden = await observe(page);
    await page.bringToFront();
    await other.close();
    await waitUntil(page, 'page shown', () => !document.hidden);
    const shownAgain = await waitForAwakeVideo(page, 'shown again');
    report('AWAKE', { tapped, hidden, shownAgain });
}

// Downloads are written by the browser in its own time, first under a temporary name (Firefox
// also puts an empty file under the final one meanwhile): wait until both files are complete.
async function waitForDownloads() {
    const until = Date.now() + STEP_TIMEOUT_MS;
    while (Date.now() < until) {
        const names = fs.readdirSync(downloadFolder);
        const saved = names.filter((name) => /\.(csv|tcx)$/.test(name) &&
                                            fs.statSync(path.join(downloadFolder, name)).size > 0);
        const inProgress = names.some((name) => /\.(part|crdownload)$/.test(name));
        if (!inProgress && saved.some((name) => name.endsWith('.csv')) &&
            saved.some((name) => name.endsWith('.tcx'))) {
            return saved.map((name) => path.join(downloadFolder, name));
        }
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
    report('FAILED', { step: 'downloads', found: fs.readdirSync(downloadFolder) });
    throw new Error('the files were not saved');
}

// A reload must keep the session: the chart still starts at the first sample, with no point lost.
// It follows right after a sample came in, so that no answer is in flight that the page would
// never see (each sample must become one row of the files).
async function runReload(page) {
    const seen = await page.evaluate(() => document.getElementById('wert-Trainingzeit').textContent);
    await waitUntil(page, 'next sample before the reload', (before) =>
        document.getElementById('wert-Trainingzeit').textContent !== before, seen);
    const before = await observe(page);
    await page.reload({ waitUntil: 'load', timeout: STEP_TIMEOUT_MS });
    await waitUntil(page, 'session restored', (start) =>
        document.getElementById('zeit-von').textContent === start, before.chartStart);
    report('RELOADED', { before, restored: await observe(page) });
}

// The samples the page keeps in local storage, as a reload would find them.
function readStoredSession() {
    const head = JSON.parse(localStorage.getItem('quorvane-training') || 'null');
    let rows = 0;
    for (let i = 0; head && i < head.teile; i++) {
        rows += JSON.parse(localStorage.getItem('quorvane-training-' + i)).length;
    }
    return { ended: !!head && head.beendet, rows };
}

function storedSession(page) {
    return page.evaluate(readStoredSession);
}

// "Training beenden" tapped by mistake, while the server is away so that no sample comes between:
// both the button and Escape lead back to the same training, and to the button that ended it.
// The summary with its four buttons must fit in both orientations.
async function runBackToTraining(page) {
    const backs = [];
    for (const how of ['button', 'Escape']) {
        const summaryShown = () => !document.getElementById('zusammenfassung').hidden;
        await page.click('#beenden');
        await waitUntil(page, 'summary shown before going back (' + how + ')', summaryShown);
        const summaries = [await observe(page)];
        if (how === 'button') {
            await page.setViewport(PORTRAIT);
            summaries.push(await observe(page));
            await page.setViewport(LANDSCAPE);
        }
        const storedWhileShown = await storedSession(page);
        if (how === 'button') {
            await page.click('#zurueck');
        } else {
            await page.keyboard.press('Escape');
        }
        await waitUntil(page, 'back to the training (' + how + ')', () =>
            document.getElementById('zusammenfassung').hidden);
        backs.push({ how, summaries, storedWhileShown, stored: await storedSession(page),
                     focus: await page.evaluate(() => document.activeElement.id) });
    }
    report('BACK', { backs });
}

async function runKeepWorkout(page, fetched) {
    await page.click('#beenden');
    await waitUntil(page, 'summary shown', () => !document.getElementById('zusammenfassung').hidden);
    // Nothing saved yet: "Weiter" asks first, and "Behalten" keeps the training.
    await page.click('#weiter');
    await waitUntil(page, 'asked before the training is given up', () =>
        !document.getElementById('zf-frage').hidden);
    const question = await observe(page);
    await page.click('#behalten');
    await waitUntil(page, 'question gone', () => document.getElementById('zf-frage').hidden);
    report('ASKED', { question, kept: await storedSession(page),
                      focus: await page.evaluate(() => document.activeElement.id) });
    const summary = await observe(page);
    await screenshot(page, 'dashboard-zusammenfassung.png');
    await page.click('#csv');
    await page.click('#tcx');
    const files = await waitForDownloads();
    report('SAVED', { summary, files, fetched: fetched.count });

    await page.click('#weiter');
    await waitUntil(page, 'new training', () =>
        document.getElementById('zusammenfassung').hidden &&
        document.getElementById('kurve-Energie').getAttribute('d') === '');
    report('NEW', { fresh: await observe(page) });
}

async function runLive(browser, page, origin, fetched) {
    await runKeepAwake(browser, page);
    await runValues(page);
    await runReload(page);

    // The test stops the server now, starts it again after BACK and stops it after RECORDING.
    const waitForWaiting = () => waitUntil(page, 'waiting shown', () =>
        document.getElementById('verbindung').getAttribute('data-zustand') === 'warte' &&
        !document.getElementById('meldung').hidden);
    await waitForWaiting();
    await runBackToTraining(page);
    const storedAtBack = (await storedSession(page)).rows;
    await waitUntil(page, 'recording goes on',
                    '(' + readStoredSession + ')().rows >= ' + (storedAtBack + 2));
    report('RECORDING', { before: storedAtBack, after: await storedSession(page) });
    await waitForWaiting();
    const waiting = await observe(page);
    report('WAITING', { waiting });
    await runKeepWorkout(page, fetched);

    // The test starts the server again now.
    await waitUntil(page, 'values resume', () =>
        document.getElementById('verbindung').getAttribute('data-zustand') === 'live' &&
        document.getElementById('meldung').hidden &&
        /^\d+[.,]\d\d$/.test(document.getElementById('wert-Strecke').textContent));
    const resumed = await observe(page);

    // Another tab takes the stored training over: this page says at once that it stores no more.
    await page.evaluate(() => {
        const head = JSON.parse(localStorage.getItem('quorvane-training'));
        head.seite = 'another tab';
        localStorage.setItem('quorvane-training', JSON.stringify(head));
    });
    await waitUntil(page, 'warned that storage was taken over', () =>
        !document.getElementById('speicher-warnung').hidden);
    const displaced = await observe(page);

    // Stored data that this page did not write, from another version or damaged, must not stop
    // it: after a reload with such a training in storage the values come all the same.
    await page.evaluate(() => {
        localStorage.setItem('quorvane-training',
                             '{"version":1,"beginn":1,"schluessel":["Strecke"],"teile":1}');
        localStorage.setItem('quorvane-training-0', '[null,[1,2]]');
    });
    await page.reload({ waitUntil: 'load', timeout: STEP_TIMEOUT_MS });
    await waitUntil(page, 'values despite damaged storage', () =>
        document.getElementById('verbindung').getAttribute('data-zustand') === 'live' &&
        /^\d+[.,]\d\d$/.test(document.getElementById('wert-Strecke').textContent));
    report('RESUMED', { resumed, displaced, origin });
}

// Waits until `count` more answers of the program have reached the page.
async function waitForAnswers(page, fetched, count, description) {
    const until = fetched.count + count;
    const started = Date.now();
    while (fetched.count < until) {
        if (Date.now() - started > STEP_TIMEOUT_MS) {
            report('FAILED', { step: description, seen: await observe(page) });
            throw new Error('no answers: ' + description);
        }
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
}

async function runDevice(page, fetched) {
    const advancing = async (description) => {
        await waitUntil(page, description + ': values', () =>
            document.getElementById('verbindung').getAttribute('data-zustand') === 'live' &&
            document.getElementById('geraet').hidden &&
            /^\d+[.,]\d\d$/.test(document.getElementById('wert-Strecke').textContent));
        const seen = await observe(page);
        await waitUntil(page, description + ': time advances', (before) =>
            document.getElementById('wert-Trainingzeit').textContent !== before,
            seen.values.Trainingzeit);
        return observe(page);
    };
    report('SENDING', { sending: await advancing('device sends') });

    // The test silences the device now. Its own clock runs on meanwhile: long enough a silence
    // that counting it would show.
    await waitUntil(page, 'silence shown', () => !document.getElementById('geraet').hidden);
    const silent = await observe(page);
    const silentAt = Date.now();
    await waitForAnswers(page, fetched, 6, 'answers while silent');
    const later = await observe(page);
    report('SILENT', { silent, later });

    // The test lets the device send again.
    const again = await advancing('device sends again');
    report('SENDING_AGAIN', { again, secondsSinceSilent: (Date.now() - silentAt) / 1000 });
}

async function runHint(page) {
    await waitUntil(page, 'explanation shown', () =>
        !document.getElementById('meldung').hidden &&
        document.getElementById('meldung').getAttribute('data-art') === 'port');
    const hint = await observe(page);
    await screenshot(page, 'dashboard-port-hinweis.png');
    report('HINT', { hint });
}

async function main() {
    const settings = BROWSERS[engine];
    if (!settings || !['live', 'values', 'hint', 'device'].includes(mode) || !url || !outputFolder) {
        process.stderr.write('usage: node check-dashboard.cjs chromium|firefox live|values|hint|device ' +
                             '<url> <output folder>\n');
        return 2;
    }
    // A fresh profile of its own each time, removed again on close.
    // Only the training walk saves files; the other runs leave its files for a look afterwards.
    if (mode === 'live') {
        fs.rmSync(downloadFolder, { recursive: true, force: true });
        fs.mkdirSync(downloadFolder, { recursive: true });
    }
    const browser = await puppeteer.launch({
        browser: settings.browser,
        executablePath: settings.executablePath,
        headless: true,
        args: settings.args,
        extraPrefsFirefox: settings.extraPrefsFirefox,
        defaultViewport: LANDSCAPE,
    });
    try {
        const page = await browser.newPage();
        if (engine === 'chromium') {
            const session = await page.createCDPSession();
            await session.send('Browser.setDownloadBehavior',
                               { behavior: 'allow', downloadPath: downloadFolder });
        }
        const origin = new URL(url).origin;
        const elsewhere = [];
        const scriptErrors = [];
        // Every sample the page received: each must become one row of the files.
        const fetched = { count: 0 };
        page.on('requestfinished', (request) => {
            if (request.url().includes('.mc')) { fetched.count++; }
        });
        page.on('request', (request) => {
            const target = new URL(request.url());
            if (target.protocol !== 'data:' && target.origin !== origin) { elsewhere.push(request.url()); }
        });
        page.on('pageerror', (error) => scriptErrors.push(String(error.message || error)));

        await page.goto(url, { waitUntil: 'load', timeout: STEP_TIMEOUT_MS });
        if (mode === 'live') {
            await runLive(browser, page, origin, fetched);
        } else if (mode === 'values') {
            await runValues(page);
        } else if (mode === 'device') {
            await runDevice(page, fetched);
        } else {
            await runHint(page);
        }
        report('DONE', { elsewhere, scriptErrors, browser: await browser.version() });
        return 0;
    } finally {
        await browser.close();
    }
}

// When the test gives up it ends this script with SIGTERM; puppeteer then closes the browser.
main().then((code) => { process.exitCode = code; }, (error) => {
    process.stderr.write(String(error && error.stack || error) + '\n');
    process.exitCode = 1;
});
