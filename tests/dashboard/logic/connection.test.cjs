'use strict';
// The connection: what each answer, or its lack, makes of it; when the page asks the server for
// the page itself and what it learns; and what the page says of it, beside the title and over
// the page, and whether it asks before a reload.
const test = require('node:test');
const assert = require('node:assert');
const { loadScripts } = require('./load-scripts.cjs');

const page = loadScripts();
const START = Date.UTC(2026, 11, 17, 8, 0, 0);
const HTTP = { http: true, port: '29017', startseiteAufPort80: 'http://tablet.test/Crosstrainer/index.html' };

function answer(zeit, strecke, energie, more = '') {
    return { text: 'Trainingzeit;' + zeit + '\r\nStrecke;' + strecke + '\r\nTempo;7,1\r\n' +
                   'Energie;' + energie + '\r\nPuls;92\r\n' + more + '\r\n' };
}

function program(s) {
    const two = (n) => String(n).padStart(2, '0');
    return answer('00:' + two(Math.floor(s / 60)) + ':' + two(s % 60),
                  (s * 0.018).toFixed(2).replace('.', ','), (s * 0.0594).toFixed(1).replace('.', ','));
}

function run(answers, state = page.neuerZustand(), first = START) {
    answers.forEach((a, i) => { state = page.nextState(state, a, first + i * 1000); });
    return state;
}

// What the page shows of a state: the header, the message's kind and title, and the reload asked.
function shown(state, ort = HTTP) {
    const a = page.verbindungsAnzeige(state, ort);
    return a && [a.zustand, a.text, a.meldung ? a.meldung.art : null, a.meldung ? a.meldung.titel : null,
                 a.warnen];
}

test('the connection: no answer, an answer without training data, training data', () => {
    let state = page.nextState(page.neuerZustand(), { fehler: true }, START);
    assert.deepStrictEqual([state.verbindung, state.unlesbar, state.hatteDaten], ['fehler', false, false]);
    state = page.nextState(state, { text: '<html>Not found</html>' }, START + 1000);
    assert.deepStrictEqual([state.verbindung, state.unlesbar], ['fehler', true]);
    assert.strictEqual(state.training.zeilen.length, 0);
    state = page.nextState(state, program(0), START + 2000);
    assert.deepStrictEqual([state.verbindung, state.unlesbar, state.hatteDaten], ['live', false, true]);
    state = page.nextState(state, { fehler: true }, START + 3000);
    assert.deepStrictEqual([state.verbindung, state.hatteDaten], ['fehler', true]);
    // The second status line stays until an answer brings another one.
    state = page.nextState(state, program(1, 0), START + 4000);
    state = page.nextState(state, answer('00:00:02', '0,04', '0,1', 'Stz2S;Pause\r\n'), START + 5000);
    state = page.nextState(state, program(3), START + 6000);
    assert.strictEqual(state.statuszeile2.text, 'Pause');
    state = page.nextState(state, answer('00:00:04', '0,07', '0,2', 'Stz2; \r\n'), START + 7000);
    assert.strictEqual(state.statuszeile2.text, '');
});

test('an HTTP error in place of the training data is an answer, and keeps its status', () => {
    let state = run([program(0), program(1)]);
    state = page.nextState(state, { status: 404 }, START + 2000);
    assert.deepStrictEqual([state.verbindung, state.unlesbar, state.status, state.hatteDaten],
                           ['fehler', true, 404, true]);
    state = page.nextState(state, { fehler: new Error('weg') }, START + 3000);
    assert.deepStrictEqual([state.unlesbar, state.status], [false, 0]);
    state = page.nextState(state, program(4), START + 4000);
    assert.deepStrictEqual([state.verbindung, state.status], ['live', 0]);
});

test('what the page says of its connection, and when it asks before a reload', () => {
    const failed = (state, ms) => page.nextState(state, { fehler: new Error('weg') }, START + ms);
    const live = run([program(0), program(1)]);
    const none = failed(page.neuerZustand(), 0);
    const asked = page.pruefungBeantwortet(page.pruefungBegonnen(none, START + 2500), true, false);
    const refused = page.pruefungBeantwortet(page.pruefungBegonnen(none, START + 2500), true, true);
    const cases = [
        // [name, state, where the page is, what it shows]
        ['before the first answer', page.neuerZustand(), HTTP, null],
        ['training data', live, HTTP, ['live', 'Verbunden', null, null, false]],
        ['no answer after values', failed(live, 2000), HTTP,
         ['warte', 'Warte auf den Server …', 'warte', 'Warte auf den Server …', true]],
        ['no answer, no values yet', none, HTTP,
         ['fehler', 'Keine Verbindung', 'fehler', 'Keine Verbindung zum Server', true]],
        ['not opened over the server', none, { http: false, port: '', startseiteAufPort80: '' },
         ['fehler', 'Keine Verbindung', 'fehler', 'Keine Verbindung zum Server', false]],
        ['the server answers for the page', asked, HTTP,
         ['fehler', 'Keine Trainingsdaten', 'fehler', 'Keine Trainingsdaten', false]],
        ['this browser refuses the data on this port', refused, HTTP,
         ['fehler', 'Keine Trainingsdaten', 'port', 'Trainingsdaten können nicht gelesen werden', false]],
        ['on the way to port 80', page.mitZielAufPort80(refused, HTTP.startseiteAufPort80), HTTP,
         ['warte', 'Warte auf Port 80 …', 'warte', 'Warte auf den Server auf Port 80 …', false]],
        ['an answer without training data', page.nextState(live, { text: '<html></html>' }, START + 2000), HTTP,
         ['fehler', 'Keine Trainingsdaten', 'fehler', 'Trainingsdaten unlesbar', false]],
        ['an HTTP error after values', page.nextState(live, { status: 404 }, START + 2000), HTTP,
         ['fehler', 'Keine Trainingsdaten', 'fehler', 'Keine Trainingsdaten', false]],
        ['values that cannot be counted', run([answer('x', 'y', 'z'), answer('x', 'y', 'z'),
                                                answer('x', 'y', 'z'), answer('x', 'y', 'z')]), HTTP,
         ['warte', 'Werte ungültig', 'warte', 'Trainingsdaten ungültig', false]],
    ];
    for (const [name, state, ort, expected] of cases) {
        assert.deepStrictEqual(shown(state, ort), expected, name);
    }
    const status = page.verbindungsAnzeige(page.nextState(live, { status: 404 }, START + 2000), HTTP);
    assert.match(status.meldung.absaetze[0].text, /mit dem HTTP-Status 404 statt mit den Daten/);
    const hint = page.verbindungsAnzeige(refused, HTTP).meldung.absaetze;
    assert.match(hint[0].text, /auf Port 29017 ab: Er nimmt sie nur auf Port 80 an\./);
    assert.strictEqual(hint[1].verweis, HTTP.startseiteAufPort80);
    assert.match(hint[2].text, /etwa Firefox/);
});

test('the page asks for itself after a few seconds of failures, at most every five seconds', () => {
    let state = page.nextState(page.neuerZustand(), { fehler: new Error('weg') }, START);
    assert.strictEqual(state.fehlerSeit, START);
    state = page.nextState(state, { fehler: new Error('weg') }, START + 1000);
    assert.strictEqual(state.fehlerSeit, START, 'counted from the first failure');
    assert.ok(!page.sollPruefen(state, START + 2499, true));
    assert.ok(page.sollPruefen(state, START + 2500, true));
    assert.ok(!page.sollPruefen(state, START + 2500, false), 'not where the page was not served');
    state = page.pruefungBegonnen(state, START + 2500);
    assert.ok(!page.sollPruefen(state, START + 9000, true), 'not while an answer is awaited');
    state = page.pruefungBeantwortet(state, false, true);
    assert.deepStrictEqual([state.serverAntwortet, state.datenAbgelehnt], [false, false]);
    assert.ok(!page.sollPruefen(state, START + 7499, true));
    assert.ok(page.sollPruefen(state, START + 7500, true));
    // Never once values came, nor once the reason is known, nor on the way to port 80.
    const cases = [
        ['values came before', page.nextState(run([program(0)]), { fehler: true }, START)],
        ['an answer without training data', page.nextState(page.neuerZustand(), { text: 'x' }, START)],
        ['an HTTP error', page.nextState(page.neuerZustand(), { status: 404 }, START)],
        ['the browser refuses', page.pruefungBeantwortet(state, true, true)],
        ['on the way to port 80', page.mitZielAufPort80(state, 'http://tablet.test/')],
    ];
    for (const [name, other] of cases) {
        assert.ok(!page.sollPruefen(other, START + 60000, true), name);
    }
    // Values that came while it was asked have said all; they also end what it had learnt.
    let answered = page.pruefungBeantwortet(page.pruefungBegonnen(state, START + 8000), true, true);
    assert.ok(answered.datenAbgelehnt);
    answered = page.nextState(answered, program(0), START + 9000);
    assert.deepStrictEqual([answered.fehlerSeit, answered.serverAntwortet, answered.datenAbgelehnt],
                           [null, false, false]);
    const late = page.pruefungBeantwortet(page.pruefungBegonnen(answered, START + 9500), true, true);
    assert.deepStrictEqual([late.pruefungLaeuft, late.serverAntwortet, late.datenAbgelehnt],
                           [false, false, false]);
});
