'use strict';

// The chart of distance and energy.

var MAX_PUNKTE = 1200;
var verlauf = [];
var abstand = 1;

function merkePunkt(werte) {
    var punkt = { t: sekunden(werte.Trainingzeit), s: zahl(werte.Strecke), e: zahl(werte.Energie) };
    if (isNaN(punkt.t) || isNaN(punkt.s) || isNaN(punkt.e)) { return; }
    var letzter = verlauf[verlauf.length - 1];
    // A new program run starts again from zero.
    if (letzter && (punkt.t < letzter.t || punkt.s < letzter.s)) { verlauf = []; letzter = null; abstand = 1; }
    if (letzter && punkt.t === letzter.t) { verlauf[verlauf.length - 1] = punkt; return; }
    // The points lie `abstand` seconds apart; only the latest may follow sooner, and it gives
    // way to the next one until that is far enough from the one before.
    var n = verlauf.length;
    if (n >= 2 && verlauf[n - 1].t - verlauf[n - 2].t < abstand) {
        verlauf[n - 1] = punkt;
    } else {
        verlauf.push(punkt);
    }
    if (verlauf.length > MAX_PUNKTE) {
        // Thin out evenly, keeping the first and the latest point: the whole training stays
        // at one density, however long it runs.
        var duenner = [];
        for (var i = 0; i < verlauf.length - 1; i += 2) { duenner.push(verlauf[i]); }
        duenner.push(verlauf[verlauf.length - 1]);
        verlauf = duenner;
        abstand *= 2;
    }
}

function runderOben(wert) {
    if (!(wert > 0)) { return 1; }
    var stufe = Math.pow(10, Math.floor(Math.log(wert) / Math.LN10));
    var schritte = [1, 2, 2.5, 5, 10];
    for (var i = 0; i < schritte.length; i++) {
        if (schritte[i] * stufe >= wert) { return schritte[i] * stufe; }
    }
    return 10 * stufe;
}

function zahlText(wert) {
    var text = String(+wert.toPrecision(6));
    return dezimalzeichen === ',' ? text.replace('.', ',') : text;
}

function zeitText(s) {
    var h = Math.floor(s / 3600), m = Math.floor(s / 60) % 60, r = s % 60;
    return (h > 0 ? h + ':' + (m < 10 ? '0' : '') : '') + m + ':' + (r < 10 ? '0' : '') + r;
}

function kurve(punkte, feld, oben, t0, dauer, flaeche) {
    if (punkte.length === 0) { return ''; }
    var teile = [];
    for (var i = 0; i < punkte.length; i++) {
        var x = dauer > 0 ? (punkte[i].t - t0) / dauer * 1000 : 1000;
        var y = 396 - punkte[i][feld] / oben * 390;
        teile.push((i === 0 ? 'M' : 'L') + x.toFixed(1) + ' ' + y.toFixed(1));
    }
    if (flaeche) {
        teile.push('L1000 400', 'L' + (dauer > 0 ? 0 : 1000) + ' 400', 'Z');
    }
    return teile.join(' ');
}

function zeichneVerlauf() {
    if (verlauf.length === 0) {
        element('kurve-Strecke').setAttribute('d', '');
        element('kurve-Energie').setAttribute('d', '');
        var achsen = ['achse-Strecke', 'achse-Energie', 'zeit-von', 'zeit-bis'];
        for (var i = 0; i < achsen.length; i++) { element(achsen[i]).textContent = ''; }
        return;
    }
    var t0 = verlauf[0].t;
    var dauer = verlauf[verlauf.length - 1].t - t0;
    var obenS = runderOben(verlauf[verlauf.length - 1].s);
    var obenE = runderOben(verlauf[verlauf.length - 1].e);
    element('kurve-Strecke').setAttribute('d', kurve(verlauf, 's', obenS, t0, dauer, true));
    element('kurve-Energie').setAttribute('d', kurve(verlauf, 'e', obenE, t0, dauer, false));
    element('achse-Strecke').textContent = zahlText(obenS) + ' km';
    element('achse-Energie').textContent = zahlText(obenE) + ' kcal';
    element('zeit-von').textContent = zeitText(t0);
    element('zeit-bis').textContent = zeitText(t0 + dauer);
}
