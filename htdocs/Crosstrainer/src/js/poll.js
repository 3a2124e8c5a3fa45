'use strict';

// Any path holding ".mc" is answered with the training data; a fixed name keeps the
// program's event log short, because identical lines are counted instead of repeated.
var DATEN_URL = 'daten.mc';
var TAKT_MS = 1000;
var ZEITLIMIT_MS = 2500;

// The polling's own state, kept here and changed by nothing else: whether a fetch is under way,
// when the next one is due on the page's clock, and the timer that starts it.
var abruf = { laeuft: false, termin: 0, wecker: null };

// Each gives `fertig` what nextState takes: { text } for an answer, { status } for an answer that
// is an HTTP error (the server answered, but not with the training data), { fehler } for none.
function holeMitFetch(fertig) {
    var steuerung = new AbortController();
    var abgelaufen = setTimeout(function () { steuerung.abort(); }, ZEITLIMIT_MS);
    fetch(DATEN_URL, { cache: 'no-store', signal: steuerung.signal })
        .then(function (antwort) {
            if (!antwort.ok) { return { status: antwort.status }; }
            return antwort.text().then(function (text) { return { text: text }; });
        })
        .then(function (ergebnis) { clearTimeout(abgelaufen); fertig(ergebnis); },
              function (fehler) { clearTimeout(abgelaufen); fertig({ fehler: fehler || new Error('?') }); });
}

// Older tablet browsers have no AbortController; their XMLHttpRequest has its own limit.
function holeMitXhr(fertig) {
    var anfrage = new XMLHttpRequest();
    anfrage.open('GET', DATEN_URL, true);
    anfrage.timeout = ZEITLIMIT_MS;
    anfrage.onload = function () {
        if (anfrage.status === 200 || anfrage.status === 0) { fertig({ text: anfrage.responseText }); }
        else { fertig({ status: anfrage.status }); }
    };
    anfrage.onerror = anfrage.ontimeout = anfrage.onabort = function () {
        fertig({ fehler: new Error('keine Antwort') });
    };
    anfrage.send();
}

var hole = (typeof fetch === 'function' && typeof AbortController === 'function')
    ? holeMitFetch : holeMitXhr;

function abfrage() {
    abruf.wecker = null;
    if (abruf.laeuft) { return; }
    abruf.laeuft = true;
    hole(function (antwort) {
        abruf.laeuft = false;
        verarbeite(antwort);
        plane();
    });
}

// About once a second, on a steady beat; a slow answer is followed at once by the next try.
function plane() {
    var jetzt = Date.now();
    abruf.termin = Math.max(abruf.termin + TAKT_MS, jetzt);
    abruf.wecker = setTimeout(abfrage, abruf.termin - jetzt);
}

function jetztVersuchen() {
    if (abruf.wecker !== null) { clearTimeout(abruf.wecker); abruf.wecker = null; }
    abruf.termin = Date.now();
    abfrage();
}
