'use strict';
// What the tiles and the summary say of a workout: one count, with units, and the device's state.
const test = require('node:test');
const assert = require('node:assert');
const { loadScripts } = require('./load-scripts.cjs');

const page = loadScripts();
const START = Date.UTC(2026, 11, 17, 8, 0, 0);
const plain = (value) => JSON.parse(JSON.stringify(value));

function answer(s, separator = ',', more = '') {
    const two = (n) => String(n).padStart(2, '0');
    const number = (value, places) => value.toFixed(places).replace('.', separator);
    return { text: 'Trainingzeit;' + two(Math.floor(s / 3600)) + ':' + two(Math.floor(s / 60) % 60) +
                   ':' + two(s % 60) + '\r\nStrecke;' + number(s * 0.018, 2) + '\r\nTempo;7,1\r\n' +
                   'Energie;' + number(s * 0.0594, 1) + '\r\nPuls;92\r\n' + more + '\r\n' };
}

function workout(first, seconds, separator, more) {
    let state = page.neuerZustand();
    for (let s = 0; s <= seconds; s++) {
        state = page.nextState(state, answer(first + s, separator, more), START + s * 1000);
    }
    return state;
}

test('tiles and summary count the same workout, from its start, with units', () => {
    const cases = [
        // [separator, tiles, summary]
        [',', { Trainingzeit: '00:12:31', Strecke: '13,52', Energie: '44,6', Tempo: '7,1', Puls: '92' },
         { Dauer: '00:12:31', Strecke: '13,52 km', Energie: '44,6 kcal', Tempo: '7,1 km/h',
           PulsMittel: '92 1/min', PulsHoechst: '92 1/min' }],
        ['.', { Trainingzeit: '00:12:31', Strecke: '13.52', Energie: '44.6', Tempo: '7.1', Puls: '92' },
         { Dauer: '00:12:31', Strecke: '13.52 km', Energie: '44.6 kcal', Tempo: '7.1 km/h',
           PulsMittel: '92 1/min', PulsHoechst: '92 1/min' }],
    ];
    for (const [separator, tiles, summary] of cases) {
        // The program has run for an hour before the workout begins.
        const state = workout(3600, 751, separator);
        assert.deepStrictEqual(plain(page.anzeigeWerte(state)), tiles, separator);
        const texts = plain(page.zusammenfassung(state));
        for (const key of Object.keys(summary)) { assert.strictEqual(texts[key], summary[key], key); }
        assert.strictEqual(page.programmZeile(state),
                           'Programm: 01:12:31 · ' + (4351 * 0.018).toFixed(2).replace('.', separator) +
                           ' km · ' + (4351 * 0.0594).toFixed(1).replace('.', separator) + ' kcal');
    }
});

test('before a sample, after "Weiter", and with odd values: placeholders, not numbers', () => {
    const empty = page.neuerZustand();
    assert.deepStrictEqual(plain(page.anzeigeWerte(empty)),
                           { Trainingzeit: '--:--:--', Strecke: '–', Energie: '–', Tempo: '–', Puls: '–' });
    const texts = page.zusammenfassung(empty);
    assert.deepStrictEqual([texts.csv, texts.tcx, texts.hinweis],
                           [false, false, 'Es wurden keine Werte aufgezeichnet.']);
    assert.strictEqual(page.programmZeile(empty), '');
    const odd = page.nextState(page.neuerZustand(), { text: 'Trainingzeit;-00:00:05\r\nStrecke;1,7e308\r\n' +
        'Tempo;Infinity\r\nEnergie;1.000,4\r\nPuls;100000\r\n' }, START);
    assert.deepStrictEqual(plain(page.anzeigeWerte(odd)),
                           { Trainingzeit: '--:--:--', Strecke: '–', Energie: '–', Tempo: '–', Puls: '–' });
    assert.strictEqual(page.programmZeile(odd), 'Programm: – · – km · – kcal');
    assert.deepStrictEqual([page.zusammenfassung(odd).csv, page.zusammenfassung(odd).tcx], [true, false]);
});

test('the summary warns when the samples are only in this page', () => {
    const state = workout(0, 3, ',');
    assert.strictEqual(page.zusammenfassung(state).hinweis, '');
    assert.match(page.zusammenfassung(Object.assign({}, state, { speicher: 'voll' })).hinweis,
                 /^Der Speicher des Browsers ist voll/);
    assert.match(page.zusammenfassung(Object.assign({}, state, { speicher: 'verdraengt' })).hinweis,
                 /in einem anderen Tab/);
});

test('"Keine Daten vom Gerät": the device sends nothing while the program answers', () => {
    const silent = workout(0, 3, ',', 'Stz2F;Keine Daten vom Gerät\r\n');
    assert.ok(page.geraetSendetNicht(silent));
    assert.ok(!page.geraetSendetNicht(workout(0, 3, ',', 'Stz2F;Sensor klemmt\r\n')));
    assert.ok(!page.geraetSendetNicht(page.nextState(silent, { fehler: true }, START + 9000)));
});

test('the summary and the TCX give the same duration, to the second', () => {
    // The program's clock runs a little fast: the duration is held to the recording's 9.6 s.
    let state = page.neuerZustand();
    for (let s = 0; s <= 10; s++) { state = page.nextState(state, answer(100 + s), START + s * 960); }
    assert.ok(state.auswertung.dauer > 9.5 && state.auswertung.dauer < 10, String(state.auswertung.dauer));
    const shown = page.zusammenfassung(state).Dauer;
    const tcx = page.alsTcx(state.auswertung).match(/<TotalTimeSeconds>([^<]*)</)[1];
    assert.strictEqual(shown, page.dauerText(+tcx));
    assert.strictEqual(page.anzeigeWerte(state).Trainingzeit, shown);
});

test('a value that is rejected does not change the decimal separator', () => {
    const rejected = ['1.7e308', '1.000,4', '100000.5', '-1.5', '1.2.3', '12.'];
    for (const strecke of rejected) {
        let state = workout(0, 3, ',');
        state = page.nextState(state, { text: 'Trainingzeit;00:00:04\r\nStrecke;' + strecke + '\r\n' +
                                              'Tempo;7,1\r\nEnergie;0,2\r\n' }, START + 4000);
        assert.strictEqual(state.dezimalzeichen, ',', strecke);
        assert.strictEqual(page.anzeigeWerte(state).Tempo, '7,1', strecke);
    }
    // A distance that counts, written with ".", does.
    const state = page.nextState(workout(0, 3, ','), answer(4, '.'), START + 4000);
    assert.strictEqual(state.dezimalzeichen, '.');
});

test('hours beyond a day and beyond 99 stay whole', () => {
    assert.strictEqual(page.dauerText(0), '00:00:00');
    assert.strictEqual(page.dauerText(90061), '25:01:01');
    assert.strictEqual(page.dauerText(360000), '100:00:00');
});
