'use strict';
// Drives the dashboard in one of Debian's headless browsers, Chromium or Firefox ESR, and reports
// what the rendered page shows. One driver for both: puppeteer-core speaks the DevTools protocol
// to Chromium and WebDriver BiDi to Firefox.
//
//   node check-dashboard.cjs chromium|firefox live|values|hint <url> <output folder>
//
// Every observation goes to stdout as one line "<EVENT> <json>", so that the test that started
// this script can act on the running server between the steps (stop it, start it again) and make
// its own assertions. A step that times out prints "FAILED <json>" and ends with exit code 1.
//
// live:   LIVE once the values appear and advance (screenshots in landscape and portrait), then
//         WAITING once the page shows that the server has gone, then RESUMED once values advance
//         again.
// values: LIVE once the values appear and advance.
// hint:   HINT once the page explains why it cannot read the training data.

const path = require('path');
const puppeteer = require('puppeteer-core');

const [engine, mode, url, outputFolder] = process.argv.slice(2);
const BROWSERS = {
    chromium: {
        browser: 'chrome',
        executablePath: process.env.QUORVANE_CHROMIUM || '/usr/bin/chromium',
        // As root Chromium has no sandbox of its own; and it must not reach out: this machine's
        // network is closed, and only the program's loopback server matters here.
        args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
               '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    },
    firefox: {
        browser: 'firefox',
        executablePath: process.env.QUORVANE_FIREFOX || '/usr/bin/firefox-esr',
        args: [],
    },
};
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
    return page.evaluate(() => {
        const text = (id) => (document.getElementById(id) || {}).textContent || '';
        const message = document.getElementById('meldung');
        const values = {};
        for (const key of ['Trainingzeit', 'Strecke', 'Tempo', 'Energie', 'Puls']) {
            values[key] = text('wert-' + key);
        }
        // Each value must lie inside its tile, and the page must fit the screen without scrolling.
        const overflowing = [];
        for (const value of document.querySelectorAll('.wert')) {
            const inner = value.getBoundingClientRect();
            const outer = value.parentNode.getBoundingClientRect();
            if (inner.left < outer.left - 0.5 || inner.right > outer.right + 0.5 ||
                inner.top < outer.top - 0.5 || inner.bottom > outer.bottom + 0.5) {
                overflowing.push(value.id);
            }
        }
        const root = document.scrollingElement;
        return {
            values,
            Statuszeile1: text('Statuszeile1'),
            Statuszeile2: text('Statuszeile2'),
            connection: document.getElementById('verbindung').getAttribute('data-zustand'),
            connectionText: text('verbindung'),
            messageShown: !message.hidden,
            messageKind: message.getAttribute('data-art') || '',
            messageText: message.hidden ? '' : message.innerText,
            chartPoints: (document.getElementById('kurve-Energie').getAttribute('d').match(/[ML]/g) || []).length,
            contentType: document.contentType,
            characterSet: document.characterSet,
            bodyBackground: getComputedStyle(document.body).backgroundColor,
            distanceFontPx: parseFloat(getComputedStyle(document.getElementById('wert-Strecke')).fontSize),
            fullscreenButton: text('vollbild'),
            overflowing,
            fitsViewport: root.scrollWidth <= innerWidth && root.scrollHeight <= innerHeight,
            viewport: { width: innerWidth, height: innerHeight },
        };
    });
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

async function runLive(page, origin) {
    await runValues(page);

    // The test stops the server now.
    await waitUntil(page, 'waiting shown', () =>
        document.getElementById('verbindung').getAttribute('data-zustand') === 'warte' &&
        !document.getElementById('meldung').hidden);
    const waiting = await observe(page);
    report('WAITING', { waiting });

    // The test starts the server again now.
    await waitUntil(page, 'values resume', (before) =>
        document.getElementById('verbindung').getAttribute('data-zustand') === 'live' &&
        document.getElementById('meldung').hidden &&
        document.getElementById('wert-Strecke').textContent !== before,
        waiting.values.Strecke);
    const resumed = await observe(page);
    report('RESUMED', { resumed, origin });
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
    if (!settings || !['live', 'values', 'hint'].includes(mode) || !url || !outputFolder) {
        process.stderr.write('usage: node check-dashboard.cjs chromium|firefox live|values|hint ' +
                             '<url> <output folder>\n');
        return 2;
    }
    // A fresh profile of its own each time, removed again on close.
    const browser = await puppeteer.launch({
        browser: settings.browser,
        executablePath: settings.executablePath,
        headless: true,
        args: settings.args,
        defaultViewport: LANDSCAPE,
    });
    try {
        const page = await browser.newPage();
        const origin = new URL(url).origin;
        const elsewhere = [];
        const scriptErrors = [];
        page.on('request', (request) => {
            const target = new URL(request.url());
            if (target.protocol !== 'data:' && target.origin !== origin) { elsewhere.push(request.url()); }
        });
        page.on('pageerror', (error) => scriptErrors.push(String(error.message || error)));

        await page.goto(url, { waitUntil: 'load', timeout: STEP_TIMEOUT_MS });
        if (mode === 'live') {
            await runLive(page, origin);
        } else if (mode === 'values') {
            await runValues(page);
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
