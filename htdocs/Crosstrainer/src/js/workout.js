'use strict';

// The workout: one state object for the whole page, and pure functions that give the next one.
// Each answer of the program goes through nextState; draw.js shows a state, storage.js keeps its
// training across a reload. The workout counts from its own first sample, not from the program's
// start, and it is the only place that decides what a restart and what a bad sample is.

// How far apart the program's training time and the page's clock may drift between two samples:
// the whole seconds the program shows, and an answer that took up to its time limit.
var SPIEL_S = 4;
// The fastest the serial link accepts (99.9 km/h) in km per second, and the last place of the
// distance the program shows.
var HOECHSTENS_KM_PRO_S = 99.9 / 3600;
var STRECKE_STUFE = 0.01;
// A sample or two that cannot be counted happen (the program's clock was set); samples that
// cannot be counted for this long are a fault that the page names.
var UNGEZAEHLT_MS = 3000;

function leeresTraining() {
    // zeilen: one array per sample: milliseconds since `beginn` on the page's clock, then the
    // values as they came, in the order of `schluessel` (null where a sample lacks one).
    // dateiZeilen: how many samples a file saved last holds.
    return { beginn: 0, schluessel: [], zeilen: [], beendet: false, dateiZeilen: 0 };
}

function neueAuswertung() {
    return {
        dauer: 0, strecke: 0, energie: 0,
        tempoSumme: 0, tempoAnzahl: 0, pulsSumme: 0, pulsAnzahl: 0, pulsHoechst: 0,
        // The first and the latest sample's time, in milliseconds since the training's beginning.
        erstesMs: null, letztesMs: null,
        // The program's values the next sample is counted from; a bad sample that may be the
        // first of a new footing; whether the device was silent since.
        bezug: null, kandidat: null, pause: false,
        schlecht: 0, neustarts: 0,
        // The time of the first of the latest samples that could not be counted, one after the
        // other; null when the latest sample was counted or the device was silent.
        ungezaehltSeit: null,
        // One track point per distinct second for the files, and the chart.
        punkte: [], verlauf: neuerVerlauf()
    };
}

function neuerZustand() {
    // The connection's fields beside these: connection.js.
    return Object.assign({
        // 'start' before the first answer, 'live' while training data comes, 'fehler' otherwise;
        // `unlesbar` when an answer came that holds no training data, `status` the HTTP status
        // when that answer was an error (0 otherwise).
        verbindung: 'start', unlesbar: false, status: 0, hatteDaten: false,
        dezimalzeichen: ',',
        // The latest training data: its texts as checked by answer.js, and its numbers.
        werte: null, messwerte: null,
        statuszeile2: { art: '', text: '' },
        training: leeresTraining(),
        auswertung: neueAuswertung(),
        // "Training verwerfen?" is asked; what storage.js said of the last write ('' when stored).
        frage: false, speicher: ''
    }, neueVerbindung());
}

function kopie(objekt, aenderungen) {
    return Object.assign({}, objekt, aenderungen);
}

// --- Counting -------------------------------------------------------------------------------

// Whether `neu` may follow `alt` in one workout: no value falls back, and neither the training
// time nor the distance grows faster than the page's clock allows.
function folgt(alt, neu) {
    var sekundenWand = (neu.ms - alt.ms) / 1000;
    var zeit = neu.t - alt.t;
    var strecke = neu.s - alt.s;
    return zeit >= 0 && strecke >= 0 && neu.e >= alt.e &&
        zeit <= sekundenWand + SPIEL_S &&
        strecke <= (sekundenWand + SPIEL_S) * HOECHSTENS_KM_PRO_S + STRECKE_STUFE;
}

// The program was started again: its training time and distance both fell back together.
function neustart(alt, neu) {
    return neu.t < alt.t && neu.s < alt.s;
}

function zaehleZuwachs(a, alt, neu) {
    a.dauer += neu.t - alt.t;
    a.strecke += neu.s - alt.s;
    a.energie += neu.e - alt.e;
}

// The tempo and pulse of a sample that counts, and its points.
function zaehleStichprobe(a, m, beginn, ms) {
    if (!isNaN(m.tempo)) { a.tempoSumme += m.tempo; a.tempoAnzahl++; }
    if (m.puls > 0) {
        a.pulsSumme += m.puls;
        a.pulsAnzahl++;
        a.pulsHoechst = Math.max(a.pulsHoechst, m.puls);
    }
    var sekunde = Math.floor((beginn + ms) / 1000);
    var punkt = { sekunde: sekunde, strecke: a.strecke, puls: m.puls > 0 ? m.puls : NaN };
    var letzter = a.punkte[a.punkte.length - 1];
    if (letzter && letzter.sekunde === sekunde) { a.punkte[a.punkte.length - 1] = punkt; } else { a.punkte.push(punkt); }
    a.verlauf = mitPunkt(a.verlauf, { t: a.dauer, s: a.strecke, e: a.energie });
}

// One sample more, counted into `a`: `m` its values (answer.js), `ms` its time since the training
// began. A sample with a time, distance or energy that is missing, not a number or out of range
// is bad, and so is one where a value fell back or grew faster than time allows: it is skipped,
// and it adds nothing. When the next sample follows on from a bad one, the two were a new footing
// (the program's clock was set, say), and the count goes on from there. While the device is
// silent the program repeats old values: a pause, after which the count starts afresh from the
// first new sample.
function zaehle(a, m, beginn, ms) {
    a.letztesMs = ms;
    if (a.erstesMs === null) { a.erstesMs = ms; }
    if (m.stumm) {
        a.pause = a.bezug !== null || a.pause;
        a.kandidat = null;
        a.ungezaehltSeit = null;
        return;
    }
    var neu = { t: m.zeit, s: m.strecke, e: m.energie, ms: ms };
    if (isNaN(neu.t) || isNaN(neu.s) || isNaN(neu.e)) {
        a.schlecht++;
        if (a.ungezaehltSeit === null) { a.ungezaehltSeit = ms; }
        return;
    }
    if (a.bezug === null || a.pause) {
        a.pause = false;
    } else if (folgt(a.bezug, neu)) {
        zaehleZuwachs(a, a.bezug, neu);
    } else if (neustart(a.bezug, neu)) {
        // Counted again from zero, as far as the time since the last sample allows.
        var null_ = { t: 0, s: 0, e: 0, ms: a.bezug.ms };
        if (folgt(null_, neu)) { zaehleZuwachs(a, null_, neu); }
        a.neustarts++;
    } else if (a.kandidat !== null && folgt(a.kandidat, neu)) {
        zaehleZuwachs(a, a.kandidat, neu);
    } else {
        a.kandidat = neu;
        a.schlecht++;
        if (a.ungezaehltSeit === null) { a.ungezaehltSeit = ms; }
        return;
    }
    a.bezug = neu;
    a.kandidat = null;
    a.ungezaehltSeit = null;
    // Never more than the time the recording took, whatever the program's clock said.
    a.dauer = Math.min(a.dauer, (a.letztesMs - a.erstesMs) / 1000);
    zaehleStichprobe(a, m, beginn, ms);
}

// The count with one sample more; the count given stays as it was.
function verrechne(a, m, beginn, ms) {
    var b = kopie(a, { punkte: a.punkte.slice() });
    zaehle(b, m, beginn, ms);
    return b;
}

// The stored values of one sample, as answer.js reads an answer.
function werteDerZeile(training, zeile) {
    var werte = Object.create(null);
    for (var i = 0; i < training.schluessel.length; i++) {
        var wert = zeile[i + 1];
        if (wert !== null && wert !== undefined) { werte[training.schluessel[i]] = druckbar(wert); }
    }
    return werte;
}

// The whole training counted from its samples, as after a reload.
function auswerten(training) {
    var a = neueAuswertung();
    for (var i = 0; i < training.zeilen.length; i++) {
        var zeile = training.zeilen[i];
        zaehle(a, messwerte(werteDerZeile(training, zeile)), training.beginn, zeile[0]);
    }
    return a;
}

// The training with one more sample: the wire's keys in the order they first came.
function mitZeile(training, werte, jetzt) {
    var t = kopie(training, {});
    var letzte = training.zeilen[training.zeilen.length - 1];
    if (!letzte) { t.beginn = jetzt; }
    // The page's clock set back must not put a sample before the one it follows.
    var zeile = [Math.max(jetzt - t.beginn, letzte ? letzte[0] : 0)];
    t.schluessel = training.schluessel.slice();
    for (var schluessel in werte) {
        var stelle = t.schluessel.indexOf(schluessel);
        if (stelle < 0) { stelle = t.schluessel.push(schluessel) - 1; }
        while (zeile.length < stelle + 1) { zeile.push(null); }
        zeile[stelle + 1] = werte[schluessel];
    }
    t.zeilen = training.zeilen.concat([zeile]);
    return t;
}

// --- The page's state -------------------------------------------------------------------------

// The state after one answer: `antwort` is { text } for an answer that came, { status } for an
// HTTP error in its place, { fehler } for none;
// `jetzt` the page's clock in milliseconds. Samples are recorded only while the training runs.
function nextState(zustand, antwort, jetzt) {
    if (antwort.fehler) {
        return kopie(zustand, Object.assign({ verbindung: 'fehler', unlesbar: false, status: 0 },
                                            verbindungNachAntwort(zustand, false, jetzt)));
    }
    if (antwort.status) {
        return kopie(zustand, { verbindung: 'fehler', unlesbar: true, status: antwort.status });
    }
    var werte = leseZeilen(antwort.text);
    if (!istTrainingsdaten(werte)) {
        return kopie(zustand, { verbindung: 'fehler', unlesbar: true, status: 0 });
    }
    var z = kopie(zustand, Object.assign(verbindungNachAntwort(zustand, true, jetzt), {
        verbindung: 'live', unlesbar: false, status: 0, hatteDaten: true,
        dezimalzeichen: dezimalzeichenVon(werte, zustand.dezimalzeichen),
        werte: werte, messwerte: messwerte(werte),
        statuszeile2: statuszeile2(werte) || zustand.statuszeile2
    }));
    if (!zustand.training.beendet) {
        z.training = mitZeile(zustand.training, werte, jetzt);
        var zeile = z.training.zeilen[z.training.zeilen.length - 1];
        z.auswertung = verrechne(zustand.auswertung, z.messwerte, z.training.beginn, zeile[0]);
    }
    return z;
}

// A training found in storage: counted again from its samples, its latest values shown.
function zustandMitTraining(zustand, training) {
    var z = kopie(zustand, { training: training, auswertung: auswerten(training), frage: false });
    var letzte = training.zeilen[training.zeilen.length - 1];
    if (letzte) {
        z.werte = werteDerZeile(training, letzte);
        z.messwerte = messwerte(z.werte);
        z.dezimalzeichen = dezimalzeichenVon(z.werte, z.dezimalzeichen);
        z.statuszeile2 = statuszeile2(z.werte) || z.statuszeile2;
    }
    return z;
}

// Training data comes, but for a few seconds now no sample could be counted: the workout's clock
// stands, and the page must say why. Not while the device is silent, which the tiles say.
function ungezaehlt(zustand) {
    var a = zustand.auswertung;
    return zustand.verbindung === 'live' && !zustand.training.beendet && a.ungezaehltSeit !== null &&
        a.letztesMs - a.ungezaehltSeit >= UNGEZAEHLT_MS;
}

function beende(zustand) {
    return kopie(zustand, { training: kopie(zustand.training, { beendet: true }), frage: false });
}

// "Training beenden" tapped by mistake: the same training goes on.
function zurueck(zustand) {
    return kopie(zustand, { training: kopie(zustand.training, { beendet: false }), frage: false });
}

function dateiGespeichert(zustand) {
    var training = zustand.training;
    return kopie(zustand, { training: kopie(training, { dateiZeilen: training.zeilen.length }) });
}

// "Weiter" begins a new training; samples not yet saved in a file are given up only after asking.
function weiter(zustand) {
    var ungesichert = zustand.training.zeilen.length > zustand.training.dateiZeilen;
    if (ungesichert && !zustand.frage) { return kopie(zustand, { frage: true }); }
    return verwirf(zustand);
}

function behalte(zustand) {
    return kopie(zustand, { frage: false });
}

function verwirf(zustand) {
    return kopie(zustand, { training: leeresTraining(), auswertung: neueAuswertung(), frage: false });
}
