'use strict';

// Reading the program's answer: the training data as "key;value" lines.

// "key;value" lines, CR LF. Only the key says what a value is, so the order of the lines
// and any lines added later do not matter.
function leseZeilen(text) {
    var werte = Object.create(null);
    var zeilen = text.split(/\r\n|\r|\n/);
    for (var i = 0; i < zeilen.length; i++) {
        var trenner = zeilen[i].indexOf(';');
        if (trenner > 0) {
            werte[zeilen[i].slice(0, trenner)] = zeilen[i].slice(trenner + 1);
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

function zahl(text) {
    var wert = parseFloat(String(text || '').trim().replace(',', '.'));
    return isFinite(wert) ? wert : NaN;
}

function sekunden(zeit) {
    var teile = String(zeit || '').match(/\d+/g);
    if (!teile || teile.length < 3) { return NaN; }
    return (+teile[0]) * 3600 + (+teile[1]) * 60 + (+teile[2]);
}
