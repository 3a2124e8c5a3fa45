'use strict';

// The history view: the workouts the program recorded, in place of the live figures until it is
// closed again. While it is open and the page is shown it asks for the list every few seconds, so
// that the workout in progress grows at its top; closed or hidden, it asks nothing. The live
// view's polling and its workout go on meanwhile, untouched. It opens from the header's symbol,
// and closes by its own button, by that symbol, by Escape and by the browser's way back (a
// tablet's back button).

var TRAININGS_TAKT_MS = 5000;
var TRAININGS_ZEITLIMIT_MS = 4000;
var TRAININGS_ANKER = '#trainings';

// The view's own state, kept here and changed by nothing else: whether it is open, whether a
// request is under way, the timer of the next one, what the list said (history.js), the list as
// drawn last, so that it is built again only when it changed (a focused link stays), and whether
// this page added the step to the browser's history that closing it takes back.
var trainingsAnsicht = { offen: false, laeuft: false, wecker: null, stand: neuerTrainingsStand(),
                         gezeichnet: '', schritt: false };

// An XMLHttpRequest works in every browser a tablet may have, with a time limit of its own.
function holeTrainingsListe(fertig) {
    var anfrage = new XMLHttpRequest();
    anfrage.open('GET', TRAININGS_LISTE, true);
    anfrage.timeout = TRAININGS_ZEITLIMIT_MS;
    anfrage.onload = function () {
        if (anfrage.status === 200) { fertig({ text: anfrage.responseText }); }
        else if (anfrage.status) { fertig({ status: anfrage.status }); }
        else { fertig({ fehler: new Error('keine Antwort') }); }
    };
    anfrage.onerror = anfrage.ontimeout = anfrage.onabort = function () {
        fertig({ fehler: new Error('keine Antwort') });
    };
    anfrage.send();
}

function trainingsFragen() {
    return trainingsAnsicht.offen && document.visibilityState !== 'hidden';
}

function halteTrainingsAn() {
    if (trainingsAnsicht.wecker !== null) {
        clearTimeout(trainingsAnsicht.wecker);
        trainingsAnsicht.wecker = null;
    }
}

// Now, in place of a request planned for later: there is only ever one in the queue.
function frageTrainings() {
    halteTrainingsAn();
    if (trainingsAnsicht.laeuft || !trainingsFragen()) { return; }
    trainingsAnsicht.laeuft = true;
    holeTrainingsListe(function (antwort) {
        trainingsAnsicht.laeuft = false;
        trainingsAnsicht.stand = trainingsNachAntwort(trainingsAnsicht.stand, antwort, Date.now());
        zeichneTrainings();
        if (trainingsFragen() && trainingsAnsicht.wecker === null) {
            trainingsAnsicht.wecker = setTimeout(frageTrainings, TRAININGS_TAKT_MS);
        }
    });
}

function neuesElement(art, klasse, text) {
    var e = document.createElement(art);
    if (klasse) { e.className = klasse; }
    if (text !== undefined) { e.textContent = text; }
    return e;
}

// A workout's figures, each kept whole; the line breaks between them where the screen is narrow.
function trainingsWerte(zeile) {
    var werte = neuesElement('p', 'tr-werte');
    [['Dauer', zeile.dauer], ['Strecke', zeile.strecke], ['Energie', zeile.energie],
     ['Puls', zeile.puls]].forEach(function (paar) {
        var wert = neuesElement('span', 'tr-wert');
        wert.appendChild(neuesElement('span', 'tr-name', paar[0]));
        wert.appendChild(document.createTextNode(' ' + paar[1]));
        werte.appendChild(wert);
    });
    return werte;
}

// "Do 17.12.2026 18:05", where a line breaks only between the day and the time.
function beginnText(vorher, zeile) {
    var text = neuesElement('span', 'tr-datum', vorher);
    text.appendChild(neuesElement('span', 'tr-ganz', zeile.datum));
    text.appendChild(document.createTextNode(' '));
    text.appendChild(neuesElement('span', 'tr-ganz', zeile.uhrzeit));
    return text;
}

function trainingsEintrag(zeile) {
    var eintrag = neuesElement('li', 'tr-training');
    var kopf = neuesElement('p', 'tr-beginn');
    kopf.appendChild(beginnText('', zeile));
    if (zeile.adresse) {
        var datei = neuesElement('a', 'tr-datei', 'TCX');
        datei.href = zeile.adresse;
        datei.setAttribute('download', zeile.name);
        datei.setAttribute('aria-label', 'TCX-Datei vom ' + zeile.datum + ' ' + zeile.uhrzeit);
        kopf.appendChild(datei);
    }
    eintrag.appendChild(kopf);
    eintrag.appendChild(trainingsWerte(zeile));
    return eintrag;
}

function summenEintrag(zeile) {
    var eintrag = neuesElement('li', 'tr-' + zeile.art);
    var titel = neuesElement(zeile.art === 'monat' ? 'h3' : 'h4', 'tr-titel',
                             zeile.titel + (zeile.zeitraum ? ':' : ''));
    if (zeile.zeitraum) {
        titel.appendChild(document.createTextNode(' '));
        titel.appendChild(neuesElement('span', 'tr-ganz', zeile.zeitraum));
    }
    eintrag.appendChild(titel);
    var summe = neuesElement('p', 'tr-werte');
    [zeile.summe.anzahl, zeile.summe.dauer, zeile.summe.strecke, zeile.summe.energie]
        .forEach(function (text) { summe.appendChild(neuesElement('span', 'tr-wert', text)); });
    eintrag.appendChild(summe);
    return eintrag;
}

function zeichneTrainingsListe(zeilen) {
    var liste = element('tr-liste');
    var kennung = JSON.stringify(zeilen);
    if (kennung === trainingsAnsicht.gezeichnet) { return; }
    trainingsAnsicht.gezeichnet = kennung;
    while (liste.firstChild) { liste.removeChild(liste.firstChild); }
    for (var i = 0; i < zeilen.length; i++) {
        liste.appendChild(zeilen[i].art === 'training' ? trainingsEintrag(zeilen[i])
                                                        : summenEintrag(zeilen[i]));
    }
}

function zeichneTrainings() {
    var anzeige = trainingsAnzeige(trainingsAnsicht.stand);
    var hinweis = element('tr-hinweis');
    hinweis.hidden = !anzeige.hinweis;
    setzeText(hinweis, anzeige.hinweis);
    var aktuell = element('tr-aktuell');
    aktuell.hidden = !anzeige.aktuell;
    if (anzeige.aktuell) {
        var beginn = element('tr-aktuell-beginn');
        while (beginn.firstChild) { beginn.removeChild(beginn.firstChild); }
        beginn.appendChild(beginnText('Läuft seit ', anzeige.aktuell));
        var werte = element('tr-aktuell-werte');
        while (werte.firstChild) { werte.removeChild(werte.firstChild); }
        werte.appendChild(trainingsWerte(anzeige.aktuell));
    }
    zeichneTrainingsListe(anzeige.zeilen);
}

function zeigeTrainings(offen) {
    if (trainingsAnsicht.offen === offen) { return; }
    trainingsAnsicht.offen = offen;
    // A button of the view that has the focus goes with it: the focus goes to the one that opens it.
    if (!offen && element('trainings').contains(document.activeElement)) { element('trainings-knopf').focus(); }
    element('trainings').hidden = !offen;
    element('trainings-knopf').setAttribute('aria-expanded', offen ? 'true' : 'false');
    if (offen) {
        document.body.setAttribute('data-ansicht', 'trainings');
        zeichneTrainings();
        frageTrainings();
    } else {
        document.body.removeAttribute('data-ansicht');
        halteTrainingsAn();
        // The figures were not fitted, nor the status lines marked as cut, while they had no size.
        passeAlleAn();
        ['Statuszeile1', 'Statuszeile2', 'programm'].forEach(function (id) { markiereGekuerzt(element(id)); });
    }
}

// Opening adds a step to the browser's history, so that its way back closes the view again.
function oeffneTrainings() {
    if (trainingsAnsicht.offen) { return; }
    if (window.history && typeof history.pushState === 'function' && location.hash !== TRAININGS_ANKER) {
        history.pushState({ trainings: true }, '', TRAININGS_ANKER);
        trainingsAnsicht.schritt = true;
    }
    zeigeTrainings(true);
}

function schliesseTrainings() {
    if (!trainingsAnsicht.offen) { return; }
    // Back only over a step of this page: one from before a reload would load the page again.
    if (trainingsAnsicht.schritt && history.state && history.state.trainings) {
        trainingsAnsicht.schritt = false;
        history.back();
    } else if (location.hash === TRAININGS_ANKER && typeof history.replaceState === 'function') {
        history.replaceState(null, '', location.pathname + location.search);
    }
    zeigeTrainings(false);
}

element('trainings-knopf').addEventListener('click', function () {
    if (trainingsAnsicht.offen) { schliesseTrainings(); } else { oeffneTrainings(); }
});
element('tr-zurueck').addEventListener('click', schliesseTrainings);
window.addEventListener('popstate', function () {
    var offen = location.hash === TRAININGS_ANKER;
    trainingsAnsicht.schritt = offen && !!history.state && !!history.state.trainings;
    zeigeTrainings(offen);
});
document.addEventListener('visibilitychange', function () {
    if (!trainingsAnsicht.offen) { return; }
    if (document.visibilityState === 'hidden') { halteTrainingsAn(); } else { frageTrainings(); }
});
document.addEventListener('keydown', function (ereignis) {
    if ((ereignis.key === 'Escape' || ereignis.key === 'Esc') && trainingsAnsicht.offen &&
        element('zusammenfassung').hidden) {
        ereignis.preventDefault();
        schliesseTrainings();
    }
});
if (location.hash === TRAININGS_ANKER) { zeigeTrainings(true); }
