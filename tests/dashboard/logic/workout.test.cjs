'use strict';
// The workout counted from its own start: restarts of the program, bad samples, a silent device,
// and a summary that never claims more time than the recording took.
const test = require('node:test');
const assert = require('node:assert');
const { loadScripts } = require('./load-scripts.cjs');

const page = loadScripts();
const START = Date.UTC(2026, 11, 17, 8, 0, 0);

function answer(zeit, strecke, energie, more = '') {
    return { text: 'Trainingzeit;' + zeit + '\r\nStrecke;' + strecke + '\r\nTempo;7,1\r\n' +
                   'Energie;' + energie + '\r\nPuls;92\r\nStatuszeile1;17.12.2026 09:00:00\r\n' +
                   more + '\r\n' };
}

function hms(s) {
    const two = (n) => String(n).padStart(2, '0');
    return two(Math.floor(s / 3600)) + ':' + two(Math.floor(s / 60) % 60) + ':' + two(s % 60);
}

function comma(value, places) { return value.toFixed(places).replace('.', ','); }

// The simulated program: 0.018 km and 0.0594 kcal a second since its start.
function program(s, offset = 0) {
    return answer(hms(s + offset), comma((s + offset) * 0.018, 2), comma((s + offset) * 0.0594, 1));
}

// Answers one a second on the page's clock, from `first` on.
function run(answers, state = page.neuerZustand(), first = START) {
    answers.forEach((a, i) => { state = page.nextState(state, a, first + i * 1000); });
    return state;
}

test('counted from the workout\'s first sample, not from the program\'s start', () => {
    const answers = [];
    for (let s = 0; s <= 60; s++) { answers.push(program(s, 751)); }
    const a = run(answers).auswertung;
    assert.strictEqual(a.dauer, 60);
    assert.ok(Math.abs(a.strecke - 1.08) < 0.011, String(a.strecke));
    assert.ok(Math.abs(a.energie - 3.56) < 0.11, String(a.energie));
    assert.strictEqual(a.schlecht, 0);
    assert.strictEqual(a.punkte.length, 61);
});

test('the program started again: counted on from zero, once', () => {
    const answers = [];
    for (let s = 0; s < 30; s++) { answers.push(program(s, 600)); }
    // Ten seconds without an answer, then the new program run, 5 s old.
    const state = run(answers);
    const after = [];
    for (let s = 5; s < 15; s++) { after.push(program(s)); }
    const a = run(after, state, START + 40000).auswertung;
    assert.strictEqual(a.neustarts, 1);
    assert.strictEqual(a.dauer, 29 + 14);
    assert.ok(Math.abs(a.strecke - (29 + 14) * 0.018) < 0.02, String(a.strecke));
});

test('bad samples are skipped and add nothing', () => {
    const steady = (s) => program(s, 100);
    const cases = [
        // [name, the odd answer at second 10, seconds of the workout, skipped]
        ['distance a little back', answer(hms(110), '1,79', '6,5'), 19, 1],
        ['energy back alone', answer(hms(110), comma(110 * 0.018, 2), '0,1'), 19, 1],
        ['time back 5 s (clock set back)', answer(hms(105), comma(110 * 0.018, 2), comma(110 * 0.0594, 1)), 19, 1],
        ['distance that will not parse', answer(hms(110), '1,7e308', '6,5'), 19, 1],
        ['energy with digit grouping', answer(hms(110), comma(110 * 0.018, 2), '1.000,4'), 19, 1],
        ['a negative time', answer('-00:00:05', '1,98', '6,5'), 19, 1],
        ['distance far ahead', answer(hms(110), '99999', '6,5'), 19, 1],
        ['time an hour ahead', answer(hms(110 + 3600), comma(110 * 0.018, 2), '6,5'), 19, 1],
        ['text instead of numbers', answer('abc', 'def', 'ghi'), 19, 1],
    ];
    for (const [name, odd, seconds, skipped] of cases) {
        const answers = [];
        for (let s = 0; s < 20; s++) { answers.push(s === 10 ? odd : steady(s)); }
        const a = run(answers).auswertung;
        assert.strictEqual(a.schlecht, skipped, name);
        assert.strictEqual(a.dauer, seconds, name);
        assert.ok(Math.abs(a.strecke - 19 * 0.018) < 0.011, name + ': ' + a.strecke);
        assert.ok(a.energie < 19 * 0.0594 + 0.11, name + ': ' + a.energie);
        assert.strictEqual(a.pulsHoechst, 92, name);
    }
});

test('a clock that jumps for good: the count goes on from the new footing', () => {
    const cases = [
        // [name, the program's training time at the first sample, its jump at second 10]
        ['set back by NTP', 100, -5],
        ['end of summer time, training time jumps ahead', 100, 3575],
        ['a whole day: the hours start again at 00', 86390, -86400],
    ];
    for (const [name, first, jump] of cases) {
        const answers = [];
        for (let s = 0; s < 30; s++) {
            const t = first + s + (s >= 10 ? jump : 0);
            answers.push(answer(hms(t), comma((100 + s) * 0.018, 2), comma((100 + s) * 0.0594, 1)));
        }
        const a = run(answers).auswertung;
        // The jump and the one sample that showed it are lost, nothing else.
        assert.ok(a.dauer >= 27 && a.dauer <= 29, name + ': ' + a.dauer);
        assert.ok(Math.abs(a.strecke - 29 * 0.018) < 0.03, name + ': ' + a.strecke);
        assert.strictEqual(a.neustarts, 0, name);
    }
});

test('the summary\'s duration is never more than the recording\'s wall time', () => {
    // The program's clock runs twice as fast as the page's: each step still within the slack.
    const answers = [];
    for (let s = 0; s < 100; s++) { answers.push(answer(hms(2 * s), comma(s * 0.018, 2), comma(s * 0.0594, 1))); }
    const a = run(answers).auswertung;
    assert.ok(a.dauer <= 99, String(a.dauer));
});

test('a silent device is a pause: old values count for nothing, and the count starts afresh', () => {
    const silent = (s) => answer(hms(100 + 5), comma(105 * 0.018, 2), comma(105 * 0.0594, 1),
                                 'Stz2F;Keine Daten vom Gerät\r\n');
    const answers = [];
    for (let s = 0; s < 6; s++) { answers.push(program(s, 100)); }
    for (let s = 6; s < 16; s++) { answers.push(silent(s)); }
    // The board was reset: it counts from zero again.
    for (let s = 0; s < 10; s++) { answers.push(program(s)); }
    const state = run(answers);
    const a = state.auswertung;
    assert.strictEqual(a.dauer, 5 + 9);
    assert.ok(Math.abs(a.strecke - 14 * 0.018) < 0.02, String(a.strecke));
    assert.strictEqual(a.schlecht, 0);
    // Every sample is kept as it came, the silent ones too.
    assert.strictEqual(state.training.zeilen.length, 26);
});

test('a silent device\'s own clock ran on: the silence is not counted when it sends again', () => {
    const cases = [
        // [name, how far the device's training time ran on during ten seconds of silence,
        //  whether its distance grew meanwhile]
        ['its clock ran on alone', 11, false],
        ['clock and distance ran on', 11, true],
        ['its clock ran on a little', 4, false],
    ];
    for (const [name, ranOn, moved] of cases) {
        const answers = [];
        for (let s = 0; s < 6; s++) { answers.push(program(s, 100)); }
        // The program repeats the device's last values, time included, while it is silent.
        for (let s = 6; s < 16; s++) {
            answers.push(answer(hms(105), comma(105 * 0.018, 2), comma(105 * 0.0594, 1),
                                'Stz2F;Keine Daten vom Gerät\r\n'));
        }
        for (let s = 0; s < 10; s++) {
            const t = 105 + ranOn + s;
            const km = moved ? (105 + ranOn + s) * 0.018 : (105 + s) * 0.018;
            answers.push(answer(hms(t), comma(km, 2), comma((105 + s) * 0.0594, 1)));
        }
        const a = run(answers).auswertung;
        // Five seconds before the silence and nine after it: the first sample after it is the
        // new footing.
        assert.strictEqual(a.dauer, 5 + 9, name);
        assert.ok(a.strecke <= 14 * 0.018 + 0.02, name + ': ' + a.strecke);
    }
});

test('recording only while the training runs; "Weiter" asks once unless a file was saved', () => {
    let state = run([program(0), program(1), program(2)]);
    state = page.beende(state);
    state = run([program(3), program(4)], state, START + 3000);
    assert.strictEqual(state.training.zeilen.length, 3);
    state = page.zurueck(state);
    state = run([program(5)], state, START + 5000);
    assert.strictEqual(state.training.zeilen.length, 4);

    state = page.beende(state);
    const asked = page.weiter(state);
    assert.ok(asked.frage);
    assert.strictEqual(asked.training.zeilen.length, 4);
    assert.ok(!page.behalte(asked).frage);
    assert.strictEqual(page.weiter(asked).training.zeilen.length, 0);
    assert.strictEqual(page.verwirf(asked).auswertung.punkte.length, 0);

    const saved = page.dateiGespeichert(state);
    assert.strictEqual(page.weiter(saved).training.zeilen.length, 0);
    // Samples recorded after the file was saved are asked about again.
    const more = run([program(6)], page.zurueck(saved), START + 6000);
    assert.ok(page.weiter(page.beende(more)).frage);
    assert.ok(!page.weiter(page.verwirf(state)).frage, 'an empty training is not asked about');
});

test('samples that cannot be counted for a few seconds are named, with the reason', () => {
    const bad = answer('x', '1.7e308', 'abc');
    const cases = [
        // [name, the odd answer, seconds of them, whether named, the reason]
        ['one sample', bad, 1, false, ''],
        ['three seconds', bad, 4, true, /^Trainingszeit, Strecke und Energie fehlen oder sind ungültig\.$/],
        ['distance alone', answer(hms(110), 'y', '6,5'), 5, true, /^Die Strecke fehlt oder ist ungültig\.$/],
        ['values that jump back and forth', null, 6, true, /^Die Werte springen zurück/],
    ];
    for (const [name, odd, count, named, reason] of cases) {
        const answers = [];
        for (let s = 0; s < 5; s++) { answers.push(program(s, 100)); }
        for (let s = 5; s < 5 + count; s++) {
            answers.push(odd || program(s * 1000, 100));
        }
        let state = run(answers);
        assert.strictEqual(page.ungezaehlt(state), named, name);
        if (named) { assert.match(page.ungezaehltGrund(state), reason, name); }
        assert.strictEqual(state.verbindung, 'live', name);
        // Values that count again end it at once.
        state = run([program(5 + count + 1, 100), program(5 + count + 2, 100)], state,
                    START + (5 + count) * 1000);
        assert.ok(!page.ungezaehlt(state), name);
    }
    // A silent device is said on the tiles, not as values that cannot be counted.
    const silent = [];
    for (let s = 0; s < 10; s++) { silent.push(answer('x', 'y', 'z', 'Stz2F;Keine Daten vom Gerät\r\n')); }
    assert.ok(!page.ungezaehlt(run(silent)));
});

test('a training from storage counts the same as one recorded live', () => {
    const answers = [];
    for (let s = 0; s < 50; s++) { answers.push(s % 7 === 3 ? answer('x', 'y', 'z') : program(s, 30)); }
    const live = run(answers);
    const loaded = page.zustandMitTraining(page.neuerZustand(), live.training);
    for (const key of ['dauer', 'strecke', 'energie', 'schlecht', 'pulsSumme', 'tempoSumme']) {
        assert.strictEqual(loaded.auswertung[key], live.auswertung[key], key);
    }
    assert.strictEqual(loaded.auswertung.punkte.length, live.auswertung.punkte.length);
    assert.strictEqual(loaded.werte.Strecke, live.werte.Strecke);
});

test('the page\'s clock set back does not put a sample before the one it follows', () => {
    let state = page.nextState(page.neuerZustand(), program(0), START);
    state = page.nextState(state, program(1), START + 1000);
    state = page.nextState(state, program(2), START - 60000);
    assert.deepStrictEqual(state.training.zeilen.map((row) => row[0]).join(), '0,1000,1000');
});
