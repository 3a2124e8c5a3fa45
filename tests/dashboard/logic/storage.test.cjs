'use strict';
// The training kept in local storage: across a reload, in parts, with a second tab that takes it
// over, and with storage that is full.
const test = require('node:test');
const assert = require('node:assert');
const { loadScripts } = require('./load-scripts.cjs');

const page = loadScripts();
const START = Date.UTC(2026, 11, 17, 8, 0, 0);

// Local storage as browsers keep it: strings under names, shared by the tabs of one site, and a
// quota in characters beyond which setItem throws.
class Storage {
    constructor(quota = Infinity) { this.items = new Map(); this.quota = quota; }
    get length() { return this.items.size; }
    key(i) { return [...this.items.keys()][i] ?? null; }
    getItem(name) { return this.items.has(name) ? this.items.get(name) : null; }
    setItem(name, value) {
        const used = [...this.items].reduce((sum, [k, v]) => sum + (k === name ? 0 : k.length + v.length), 0);
        if (used + name.length + String(value).length > this.quota) { throw new Error('QuotaExceededError'); }
        this.items.set(name, String(value));
    }
    removeItem(name) { this.items.delete(name); }
}

function sample(s) {
    return { text: 'Trainingzeit;00:00:' + String(s % 60).padStart(2, '0') + '\r\nStrecke;' +
                   (s * 0.018).toFixed(2).replace('.', ',') + '\r\nEnergie;0,0\r\nPuls;92\r\n' };
}

function record(seconds, storage, seite = 'a') {
    const keeper = page.neuerSpeicher(storage, seite);
    let state = page.neuerZustand();
    const said = [];
    for (let s = 0; s < seconds; s++) {
        state = page.nextState(state, sample(s), START + s * 1000);
        said.push(keeper.sichere(state.training));
    }
    return { keeper, state, said };
}

test('a reload finds every sample, also across parts', () => {
    for (const seconds of [1, 299, 300, 301, 650]) {
        const storage = new Storage();
        const { state, said } = record(seconds, storage);
        assert.ok(said.every((s) => s === ''), String(seconds));
        const loaded = page.neuerSpeicher(storage, 'b').lade();
        assert.strictEqual(JSON.stringify(loaded.zeilen), JSON.stringify(state.training.zeilen), String(seconds));
        assert.strictEqual(loaded.beginn, START);
        assert.strictEqual(storage.length, 1 + Math.ceil(seconds / 300));
    }
});

test('the flags of a training survive a reload', () => {
    const storage = new Storage();
    const { keeper, state } = record(3, storage);
    keeper.sichere(page.dateiGespeichert(page.beende(state)).training);
    const loaded = page.neuerSpeicher(storage, 'b').lade();
    assert.ok(loaded.beendet);
    assert.strictEqual(loaded.dateiZeilen, 3);
});

test('another tab that takes over is told at once, and its training stays whole', () => {
    const storage = new Storage();
    const first = record(5, storage, 'erster');
    const second = page.neuerSpeicher(storage, 'zweiter');
    const taken = page.zustandMitTraining(page.neuerZustand(), second.lade());
    assert.strictEqual(second.sichere(taken.training), '');
    let state = page.nextState(first.state, sample(5), START + 5000);
    assert.strictEqual(first.keeper.sichere(state.training), 'verdraengt');
    state = page.nextState(state, sample(6), START + 6000);
    assert.strictEqual(first.keeper.sichere(state.training), 'verdraengt');
    assert.strictEqual(page.neuerSpeicher(storage, 'dritter').lade().zeilen.length, 5);
    // A new training in the first tab takes storage back.
    first.keeper.leere();
    assert.strictEqual(first.keeper.sichere(page.verwirf(state).training), '');
});

test('full storage is told at once, and what fits is stored again once there is room', () => {
    const storage = new Storage(600);
    const { keeper, state, said } = record(20, storage);
    assert.strictEqual(said[0], '');
    assert.strictEqual(said[said.length - 1], 'voll');
    const kept = page.neuerSpeicher(storage, 'b').lade().zeilen.length;
    assert.ok(kept < 20);
    storage.quota = Infinity;
    assert.strictEqual(keeper.sichere(state.training), '');
    assert.strictEqual(page.neuerSpeicher(storage, 'b').lade().zeilen.length, 20);
});

test('full storage keeps what it held: a reload brings those samples back, and says it is full', () => {
    for (const seconds of [5, 310]) {
        // Room for `seconds` samples and the head, and not for one more.
        const probe = new Storage();
        record(seconds, probe);
        const used = [...probe.items].reduce((sum, [k, v]) => sum + k.length + v.length, 0);
        const storage = new Storage(used + 20);
        const { keeper, state, said } = record(seconds, storage);
        assert.ok(said.every((s) => s === ''), seconds + ': ' + said.join());
        let more = state;
        for (let s = seconds; s < seconds + 3; s++) {
            more = page.nextState(more, sample(s), START + s * 1000);
            assert.strictEqual(keeper.sichere(more.training), 'voll', String(s));
        }
        // The reload: every sample that was stored is back, and the page says at once that the
        // newer ones could not be kept.
        const reloaded = page.neuerSpeicher(storage, 'b');
        const found = reloaded.lade();
        assert.strictEqual(JSON.stringify(found.zeilen), JSON.stringify(state.training.zeilen), String(seconds));
        const restored = page.zustandMitTraining(page.neuerZustand(), found);
        assert.strictEqual(reloaded.sichere(restored.training), 'voll', String(seconds));
        // The next sample does not overwrite them either.
        const next = page.nextState(restored, sample(seconds + 9), START + (seconds + 9) * 1000);
        assert.strictEqual(reloaded.sichere(next.training), 'voll', String(seconds));
        assert.strictEqual(page.neuerSpeicher(storage, 'c').lade().zeilen.length, seconds);
        // Room again: the samples of this page are stored, and the warning goes.
        storage.quota = Infinity;
        assert.strictEqual(reloaded.sichere(next.training), '');
        assert.strictEqual(page.neuerSpeicher(storage, 'c').lade().zeilen.length, seconds + 1);
    }
});

test('storage too full for any sample: after a reload too, the first sample is told at once', () => {
    const storage = new Storage(200);
    assert.strictEqual(record(3, storage).said.join(), 'voll,voll,voll');
    const reloaded = page.neuerSpeicher(storage, 'b');
    const found = reloaded.lade();
    assert.ok(found === null || found.zeilen.length === 0, 'nothing came back');
    const state = page.nextState(page.neuerZustand(), sample(3), START + 3000);
    assert.strictEqual(reloaded.sichere(state.training), 'voll');
});

test('storage switched off: nothing is stored, and the page says so', () => {
    const off = { length: 0, key: () => null, getItem: () => { throw new Error('SecurityError'); },
                  setItem: () => { throw new Error('SecurityError'); }, removeItem: () => {} };
    const { said } = record(2, off);
    assert.deepStrictEqual(said.join(), 'voll,voll');
    assert.strictEqual(page.neuerSpeicher(off, 'b').lade(), null);
});

test('what storage holds that this page did not write is not taken for samples', () => {
    const cases = [
        ['{"version":1,"beginn":1,"schluessel":["Strecke"],"teile":1}', '[null,[1,2]]', 0],
        ['{"version":1,"beginn":1,"schluessel":["Strecke"],"teile":1}', '[[0,"1,00"],[-5,"2"]]', 0],
        ['{"version":1,"beginn":1,"schluessel":["Strecke"],"teile":1}', '[[0,"1,00"],[1000,2]]', 0],
        ['{"version":1,"beginn":1,"schluessel":["Strecke"],"teile":2}', '[[0,"1,00"]]', 1],
        ['{"version":2,"beginn":1,"schluessel":["Strecke"],"teile":1}', '[[0,"1,00"]]', null],
        ['{"version":1,"beginn":"1","schluessel":["Strecke"],"teile":1}', '[[0,"1,00"]]', null],
        ['kein JSON', '[[0,"1,00"]]', null],
    ];
    for (const [head, part, rows] of cases) {
        const storage = new Storage();
        storage.setItem('quorvane-training', head);
        storage.setItem('quorvane-training-0', part);
        const loaded = page.neuerSpeicher(storage, 'b').lade();
        assert.strictEqual(loaded === null ? null : loaded.zeilen.length, rows, head + ' ' + part);
    }
});
