'use strict';
// Reading the program's answer: the lines, the numbers with either decimal separator, the ranges
// of the serial link, and text that can only be shown as printable and short.
const test = require('node:test');
const assert = require('node:assert');
const { loadScripts } = require('./load-scripts.cjs');

const page = loadScripts();
const plain = (value) => JSON.parse(JSON.stringify(value));

test('lines: CR LF or LF, any order, known keys only, the last of a key twice', () => {
    const werte = page.leseZeilen('Strecke;1,00\r\nTempo;7,1\nUmdrehungen;12\r\n;leer\r\n' +
                                  'ohne Trenner\r\nStrecke;2,00\r\nStz2; \r\n\r\n');
    assert.deepStrictEqual(plain(werte), { Strecke: '2,00', Tempo: '7,1', Stz2: '' });
    assert.ok(page.istTrainingsdaten(werte));
    assert.ok(!page.istTrainingsdaten(page.leseZeilen('<html><body>404</body></html>')));
    assert.ok(!page.istTrainingsdaten(page.leseZeilen('')));
});

test('numbers: digits with "." or ",", inside the serial link\'s ranges', () => {
    const cases = [
        // [text, highest, expected]
        ['12', 100, 12], ['12.5', 100, 12.5], ['12,50', 100, 12.5], [' 7,1 ', 99.9, 7.1],
        ['0', 250, 0], ['250', 250, 250], ['100000', 100000, 100000],
        ['250.1', 250, NaN], ['100000', 250, NaN],
        ['1111111111111111111111111111111111111111', 250, NaN],
        ['1,7e308', 100000, NaN], ['1e3', 100000, NaN], ['Infinity', 100000, NaN],
        ['NaN', 100000, NaN], ['-1', 100000, NaN], ['+1', 100000, NaN], ['1.000,4', 1000000, NaN],
        ['1 000', 1000000, NaN], ['0x10', 100, NaN], ['', 100, NaN], [',5', 100, NaN],
        ['5,', 100, NaN], ['1.2.3', 100, NaN], [undefined, 100, NaN],
    ];
    for (const [text, highest, expected] of cases) {
        assert.deepStrictEqual(page.zahl(text, highest), expected, JSON.stringify(text));
    }
});

test('training time: h:mm:ss with minutes and seconds below 60, never negative', () => {
    const cases = [
        ['00:00:00', 0], ['00:12:31', 751], ['1:02:03', 3723], ['23:59:59', 86399],
        ['100:00:00', 360000], ['9999:59:59', 35999999],
        ['-00:00:05', NaN], ['00:60:00', NaN], ['00:00:60', NaN], ['10000:00:00', NaN],
        ['00:00', NaN], ['0:0:5', NaN], ['00:00:05.5', NaN], ['12:31', NaN], ['', NaN],
        ['1e3:00:00', NaN],
    ];
    for (const [text, expected] of cases) {
        assert.deepStrictEqual(page.sekunden(text), expected, text);
    }
});

test('text: printable only, tabs as blanks, cut to forty characters by character', () => {
    const cases = [
        ['Statusinformation', 'Statusinformation'],
        ['a\u0000b\u0007c\u001b[31md\u007f', 'abc[31md'],
        ['links\u202Erechts\u200B', 'linksrechts'],
        ['eins\tzwei', 'eins zwei'],
        ['  mitte  ', 'mitte'],
        ['x'.repeat(40), 'x'.repeat(40)],
        ['x'.repeat(3000), 'x'.repeat(39) + '…'],
        ['😀'.repeat(41), '😀'.repeat(39) + '…'],
    ];
    for (const [text, expected] of cases) {
        assert.strictEqual(page.druckbar(text), expected, JSON.stringify(text).slice(0, 40));
    }
    const werte = page.leseZeilen('Statuszeile1;' + 'ä'.repeat(3000) + '\u0000\r\nStz2S;Pause\r\n');
    assert.strictEqual(Array.from(werte.Statuszeile1).length, 40);
});

test('values of one answer, and the second status line', () => {
    const werte = page.leseZeilen('Trainingzeit;00:10:05\r\nStrecke;10,84\r\nTempo;7,1\r\n' +
                                  'Energie;35,8\r\nPuls;100000\r\nStz2F;Keine Daten vom Gerät\r\n');
    assert.deepStrictEqual(plain(page.messwerte(werte)),
                           { zeit: 605, strecke: 10.84, tempo: 7.1, energie: 35.8, puls: null, stumm: true });
    assert.ok(Number.isNaN(page.messwerte(werte).puls));
    assert.deepStrictEqual(plain(page.statuszeile2(werte)), { art: 'Stz2F', text: 'Keine Daten vom Gerät' });
    assert.deepStrictEqual(plain(page.statuszeile2(page.leseZeilen('Stz2; \r\n'))), { art: 'Stz2', text: '' });
    assert.strictEqual(page.statuszeile2(page.leseZeilen('Strecke;1\r\n')), null);
    assert.strictEqual(page.dezimalzeichenVon(page.leseZeilen('Strecke;10.84\r\n'), ','), '.');
    assert.strictEqual(page.dezimalzeichenVon(page.leseZeilen('Strecke;10,84\r\n'), '.'), ',');
    assert.strictEqual(page.dezimalzeichenVon(page.leseZeilen('Strecke;10\r\n'), '.'), '.');
});
