'use strict';

// The page's one state, and every change to it: an answer of the program, a button, or what the
// page learnt of its connection. Each change is stored at once when it touched the training, then
// drawn. Nothing else keeps a state of the page: drawing only reads it.

// Local storage, or a stand-in that refuses every write where the browser has it switched off:
// the page works without it and says so.
function lokaleAblage() {
    try {
        if (window.localStorage) { return window.localStorage; }
    } catch (fehler) {
        // Reading the property itself throws where storage is blocked.
    }
    return { length: 0, key: function () { return null; }, getItem: function () { return null; },
             setItem: function () { throw new Error('kein Speicher'); }, removeItem: function () {} };
}

var speicher = neuerSpeicher(lokaleAblage(),
                             Date.now().toString(36) + '-' + Math.random().toString(36).slice(2));
var zustand = neuerZustand();

function uebernimm(neu) {
    if (neu.training !== zustand.training) {
        // A new training: what is stored belongs to the one given up.
        if (neu.training.zeilen.length === 0 && zustand.training.zeilen.length > 0) { speicher.leere(); }
        neu = kopie(neu, { speicher: speicher.sichere(neu.training) });
    }
    zustand = neu;
    zeichne(zustand);
    if (sollPruefen(zustand, Date.now(), ortDerSeite().http)) { pruefeServer(); }
}

function verarbeite(antwort) {
    uebernimm(nextState(zustand, antwort, Date.now()));
}

// Why the training data fails: the page asks for itself (connection.js).
function pruefeServer() {
    uebernimm(pruefungBegonnen(zustand, Date.now()));
    frageNachSeite(function (erreicht, abgelehnt) {
        uebernimm(pruefungBeantwortet(zustand, erreicht, abgelehnt));
    });
}

// The hint's link to port 80: the page waits here until that address answers.
function geheZuPort80(ziel) {
    uebernimm(mitZielAufPort80(zustand, ziel));
    versucheZiel(ziel);
}

// The training a reload left in storage; this page keeps storage from now on.
function ladeSitzung() {
    var training = speicher.lade();
    if (training) {
        zustand = zustandMitTraining(zustand, training);
        zustand = kopie(zustand, { speicher: speicher.sichere(training) });
    }
    zeichne(zustand);
}

function beendeTraining() { uebernimm(beende(zustand)); }

function zurueckZumTraining() { uebernimm(zurueck(zustand)); }

function neuesTraining() { uebernimm(weiter(zustand)); }

function verwerfeTraining() { uebernimm(verwirf(zustand)); }

function behalteTraining() { uebernimm(behalte(zustand)); }

// Escape leaves the question first, then the summary.
function schliesseZusammenfassung() {
    if (zustand.frage) { behalteTraining(); } else { zurueckZumTraining(); }
}

function speichereCsv() {
    speichereDatei(dateiname(zustand.training, 'csv', Date.now()), alsCsv(zustand.training),
                   'text/csv;charset=utf-8');
    uebernimm(dateiGespeichert(zustand));
}

function speichereTcx() {
    speichereDatei(dateiname(zustand.training, 'tcx', Date.now()), alsTcx(zustand.auswertung),
                   'application/vnd.garmin.tcx+xml');
    uebernimm(dateiGespeichert(zustand));
}
