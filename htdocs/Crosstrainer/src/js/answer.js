'use strict';

// Reading the program's answer: "key;value" lines, and each value checked before anything uses
// it. The ranges are those the program takes from a device on its serial link; a value outside
// them, or one that is not written as the program writes numbers, counts as missing.

var GRENZEN = {
    Strecke: 100000, // km
    Tempo: 99.9, // km/h
    Energie: 1000000, // kcal
    Puls: 250 // 1/min
};
// The training time as the program writes it: hours of two digits, more after 99 hours.
var HOECHSTE_STUNDEN = 9999;
// The keys the program sends. Others never come from it and are not kept: a stray answer must not
// fill the recording with columns.
var SCHLUESSEL = ['Trainingzeit', 'Strecke', 'Tempo', 'Energie', 'Puls', 'Statuszeile1',
                  'Stz2S', 'Stz2F', 'Stz2'];
// Long enough for the date and time of the first status line and for the texts a device may send
// (it cuts them to 40 characters); short enough that no text can push the figures away.
var TEXT_ZEICHEN = 40;
// What the program answers while its device is silent: the values are the last ones it had.
var GERAET_STUMM = 'Keine Daten vom Gerät';

// Only what can be shown: no control characters (NUL, escape, line breaks, bidirectional
// overrides, invisible formatting), tabs as blanks, and at most TEXT_ZEICHEN characters, the last
// of them "…" when it was cut. Characters, not UTF-16 units: an emoji is never cut in half.
// Written as ranges rather than Unicode properties, which older tablet browsers cannot parse.
var UNDRUCKBAR = /[\u0000-\u0008\u000A-\u001F\u007F-\u009F\u00AD\u061C\u180E\u200B-\u200F\u2028-\u202E\u2060-\u206F\uFEFF\uFFF9-\uFFFB]/g;

function druckbar(text) {
    var sauber = String(text).replace(UNDRUCKBAR, '').replace(/\t/g, ' ').trim();
    var zeichen = sauber.match(/[\uD800-\uDBFF][\uDC00-\uDFFF]|[\s\S]/g) || [];
    if (zeichen.length <= TEXT_ZEICHEN) { return sauber; }
    return zeichen.slice(0, TEXT_ZEICHEN - 1).join('').trim() + '…';
}

// "key;value" lines, CR LF. Only the key says what a value is, so the order of the lines and any
// lines added later do not matter; a key named twice counts with its last value.
function leseZeilen(text) {
    var werte = Object.create(null);
    var zeilen = String(text).split(/\r\n|\r|\n/);
    for (var i = 0; i < zeilen.length; i++) {
        var trenner = zeilen[i].indexOf(';');
        if (trenner <= 0) { continue; }
        var schluessel = zeilen[i].slice(0, trenner);
        if (SCHLUESSEL.indexOf(schluessel) >= 0) {
            werte[schluessel] = druckbar(zeilen[i].slice(trenner + 1));
        }
    }
    return werte;
}

function hat(werte, schluessel) {
    return Object.prototype.hasOwnProperty.call(werte, schluessel);
}

function istTrainingsdaten(werte) {
    return hat(werte, 'Trainingzeit') || hat(werte, 'Strecke');
}

// Digits with at most one decimal point, written "." or ",": no sign, no exponent, no grouping.
// NaN for anything else and for a number above `hoechstens`.
function zahl(text, hoechstens) {
    var roh = String(text === undefined || text === null ? '' : text).trim();
    if (!/^\d{1,12}(?:[.,]\d{1,6})?$/.test(roh)) { return NaN; }
    var wert = parseFloat(roh.replace(',', '.'));
    return wert <= hoechstens ? wert : NaN;
}

// "h:mm:ss" with minutes and seconds below 60, in seconds; NaN for anything else.
function sekunden(zeit) {
    var teile = /^(\d{1,4}):([0-5]\d):([0-5]\d)$/.exec(String(zeit === undefined ? '' : zeit).trim());
    if (!teile || +teile[1] > HOECHSTE_STUNDEN) { return NaN; }
    return (+teile[1]) * 3600 + (+teile[2]) * 60 + (+teile[3]);
}

// The decimal separator the program writes, as its distance shows it; `bisher` where it shows none
// or the distance is not a number that counts.
function dezimalzeichenVon(werte, bisher) {
    var strecke = hat(werte, 'Strecke') ? werte.Strecke : '';
    if (isNaN(zahl(strecke, GRENZEN.Strecke))) { return bisher; }
    if (strecke.indexOf('.') >= 0) { return '.'; }
    if (strecke.indexOf(',') >= 0) { return ','; }
    return bisher;
}

// The second status line comes only now and then: "Stz2F" brings an error, "Stz2S" a status
// text, "Stz2" clears it. null when the answer has none, which leaves the line as it is.
function statuszeile2(werte) {
    var arten = ['Stz2F', 'Stz2S', 'Stz2'];
    for (var i = 0; i < arten.length; i++) {
        if (hat(werte, arten[i])) { return { art: arten[i], text: arten[i] === 'Stz2' ? '' : werte[arten[i]] }; }
    }
    return null;
}

// One answer's values as numbers, each NaN where it is missing or not to be trusted.
function messwerte(werte) {
    return {
        zeit: sekunden(werte.Trainingzeit),
        strecke: zahl(werte.Strecke, GRENZEN.Strecke),
        tempo: zahl(werte.Tempo, GRENZEN.Tempo),
        energie: zahl(werte.Energie, GRENZEN.Energie),
        puls: zahl(werte.Puls, GRENZEN.Puls),
        // The program's values are those from before its device fell silent.
        stumm: werte.Stz2F === GERAET_STUMM
    };
}
