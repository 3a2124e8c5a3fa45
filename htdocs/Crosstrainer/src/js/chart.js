'use strict';

// The chart of distance and energy over the workout. Its points come from the workout's own
// counting (workout.js): seconds, kilometres and kilocalories since the workout began.

var MAX_PUNKTE = 1200;

function neuerVerlauf() {
    return { punkte: [], abstand: 1 };
}

// The chart with one more point. The points lie `abstand` seconds apart; only the latest may
// follow sooner, and it gives way to the next one until that is far enough from the one before.
// Beyond MAX_PUNKTE every second point goes, keeping the first and the latest: the whole workout
// stays at one density, however long it runs.
function mitPunkt(verlauf, punkt) {
    var punkte = verlauf.punkte.slice();
    var abstand = verlauf.abstand;
    var n = punkte.length;
    if (n >= 1 && punkt.t === punkte[n - 1].t) {
        punkte[n - 1] = punkt;
    } else if (n >= 2 && punkte[n - 1].t - punkte[n - 2].t < abstand) {
        punkte[n - 1] = punkt;
    } else {
        punkte.push(punkt);
    }
    if (punkte.length > MAX_PUNKTE) {
        var duenner = [];
        for (var i = 0; i < punkte.length - 1; i += 2) { duenner.push(punkte[i]); }
        duenner.push(punkte[punkte.length - 1]);
        punkte = duenner;
        abstand *= 2;
    }
    return { punkte: punkte, abstand: abstand };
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

function zeitText(s) {
    var h = Math.floor(s / 3600), m = Math.floor(s / 60) % 60, r = Math.floor(s % 60);
    return (h > 0 ? h + ':' + (m < 10 ? '0' : '') : '') + m + ':' + (r < 10 ? '0' : '') + r;
}

// An SVG path in the chart's 1000 × 400 box; the distance as an area down to the axis.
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

// What the chart shows of a workout: both paths and the labels at its edges.
function diagramm(verlauf, dezimalzeichen) {
    var punkte = verlauf.punkte;
    if (punkte.length === 0) {
        return { strecke: '', energie: '', achseStrecke: '', achseEnergie: '', von: '', bis: '' };
    }
    var t0 = punkte[0].t;
    var dauer = punkte[punkte.length - 1].t - t0;
    var obenS = runderOben(punkte[punkte.length - 1].s);
    var obenE = runderOben(punkte[punkte.length - 1].e);
    var zahlText = function (wert) {
        var text = String(+wert.toPrecision(6));
        return dezimalzeichen === ',' ? text.replace('.', ',') : text;
    };
    return {
        strecke: kurve(punkte, 's', obenS, t0, dauer, true),
        energie: kurve(punkte, 'e', obenE, t0, dauer, false),
        achseStrecke: zahlText(obenS) + ' km',
        achseEnergie: zahlText(obenE) + ' kcal',
        von: zeitText(t0),
        bis: zeitText(t0 + dauer)
    };
}
