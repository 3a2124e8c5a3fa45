'use strict';

// The workouts the program recorded, as the history view shows them: the list it serves, read and
// checked, newest first, grouped by week (Monday first, counted as ISO 8601 does) and by month, in
// the tablet's local time, and put into words. Pure functions on the view's own state;
// historyview.js fetches the list and draws what trainingsAnzeige() gives.

var TRAININGS_LISTE = '/Trainings/liste.json';
// What the program answers without a device: it keeps no workouts then, and has no such path.
var NUR_MIT_GERAET = 'Trainings werden nur mit angeschlossenem Gerät auf diesem Rechner gespeichert.';
var WOCHENTAGE = ['So', 'Mo', 'Di', 'Mi', 'Do', 'Fr', 'Sa'];
var MONATE = ['Januar', 'Februar', 'März', 'April', 'Mai', 'Juni', 'Juli', 'August', 'September',
              'Oktober', 'November', 'Dezember'];
var MS_PRO_TAG = 86400000;
// A file the program wrote: one name, no folder, not hidden, nothing a link could read as more
// than a name (it goes into the link encoded as well).
var TCX_NAME = /^[^.\/\\%?#\u0000-\u001F\u007F][^\/\\%?#\u0000-\u001F\u007F]{0,99}\.tcx$/;

// A number of the list that counts: finite and not negative; NaN for anything else.
function listenZahl(wert) {
    return typeof wert === 'number' && isFinite(wert) && wert >= 0 ? wert : NaN;
}

// One workout of the list, or null when it cannot be shown: its start must be a time, and a
// finished one needs the name of its file.
function leseTrainingsEintrag(eintrag, mitName) {
    if (!eintrag || typeof eintrag !== 'object' || typeof eintrag.start !== 'string') { return null; }
    var beginn = Date.parse(eintrag.start);
    if (!isFinite(beginn)) { return null; }
    if (mitName && !(typeof eintrag.name === 'string' && TCX_NAME.test(eintrag.name))) { return null; }
    return { name: mitName ? eintrag.name : '', beginn: beginn, sekunden: listenZahl(eintrag.seconds),
             meter: listenZahl(eintrag.meters), kcal: listenZahl(eintrag.kcal),
             puls: listenZahl(eintrag.pulse) };
}

// The program's answer as { aktuell, trainings }, the workouts newest first; null when it is not
// the list. An entry that cannot be shown is left out, not the whole list.
function leseTrainingsListe(text) {
    var roh;
    try {
        roh = JSON.parse(text);
    } catch (fehler) {
        return null;
    }
    if (!roh || typeof roh !== 'object' || !Array.isArray(roh.workouts)) { return null; }
    var trainings = [];
    for (var i = 0; i < roh.workouts.length; i++) {
        var eintrag = leseTrainingsEintrag(roh.workouts[i], true);
        if (eintrag) { trainings.push(eintrag); }
    }
    trainings.sort(function (a, b) {
        return b.beginn - a.beginn || (a.name < b.name ? 1 : a.name > b.name ? -1 : 0);
    });
    return { aktuell: leseTrainingsEintrag(roh.current, false), trainings: trainings };
}

// --- Calendar, in the tablet's local time ---------------------------------------------------

// The local calendar day as a count of days: a day is a day, also the one the clocks change on.
function tagNummer(datum) {
    return Math.round(Date.UTC(datum.getFullYear(), datum.getMonth(), datum.getDate()) / MS_PRO_TAG);
}

function tagDatum(nummer) { return new Date(nummer * MS_PRO_TAG); }

// The ISO week of a local day: weeks begin on Monday, and week 1 is the one with the year's first
// Thursday, so the days around New Year may belong to the other year's week.
function isoWoche(datum) {
    var tag = tagNummer(datum);
    var montag = tag - (datum.getDay() + 6) % 7;
    var jahr = tagDatum(montag + 3).getUTCFullYear();
    var ersterTag = Math.round(Date.UTC(jahr, 0, 1) / MS_PRO_TAG);
    return { jahr: jahr, woche: Math.floor((montag + 3 - ersterTag) / 7) + 1, montag: montag };
}

function zweiStellen(zahl) { return (zahl < 10 ? '0' : '') + zahl; }

// "Do 17.12.2026" and "18:05".
function datumText(datum) {
    return WOCHENTAGE[datum.getDay()] + ' ' + zweiStellen(datum.getDate()) + '.' +
        zweiStellen(datum.getMonth() + 1) + '.' + datum.getFullYear();
}

function uhrzeitText(datum) { return zweiStellen(datum.getHours()) + ':' + zweiStellen(datum.getMinutes()); }

// "14.12.–20.12.2026"; the year at the start too where the week begins in the one before.
function wochenZeitraum(woche) {
    var von = tagDatum(woche.montag);
    var bis = tagDatum(woche.montag + 6);
    var tagMonat = function (d) { return zweiStellen(d.getUTCDate()) + '.' + zweiStellen(d.getUTCMonth() + 1) + '.'; };
    var jahrVon = von.getUTCFullYear() !== bis.getUTCFullYear() ? String(von.getUTCFullYear()) : '';
    return tagMonat(von) + jahrVon + '–' + tagMonat(bis) + bis.getUTCFullYear();
}

function monatsTitel(datum) { return MONATE[datum.getMonth()] + ' ' + datum.getFullYear(); }

// --- Words and numbers ------------------------------------------------------------------------

// Kilometres with two places and energy in whole kilocalories, as the page writes them in German;
// "–" for a value the list does not have.
function kmText(meter) { return isNaN(meter) ? '–' : (meter / 1000).toFixed(2).replace('.', ',') + ' km'; }

function kcalText(kcal) { return isNaN(kcal) ? '–' : Math.round(kcal) + ' kcal'; }

// The duration as the live view shows the training time.
function dauerDesTrainings(sekunden) { return isNaN(sekunden) ? '–' : dauerText(sekunden); }

// The average pulse; 0 means that the device measured none.
function pulsText(puls) { return puls > 0 ? Math.round(puls) + ' 1/min' : '–'; }

// One workout's line: its local start, its figures, and its file.
function trainingsZeile(eintrag) {
    var beginn = new Date(eintrag.beginn);
    return { art: 'training', datum: datumText(beginn), uhrzeit: uhrzeitText(beginn),
             dauer: dauerDesTrainings(eintrag.sekunden), strecke: kmText(eintrag.meter),
             energie: kcalText(eintrag.kcal), puls: pulsText(eintrag.puls), name: eintrag.name,
             adresse: eintrag.name ? '/Trainings/' + encodeURIComponent(eintrag.name) : '' };
}

function neueSumme() { return { anzahl: 0, sekunden: 0, meter: 0, kcal: 0 }; }

// What a value the list lacks adds to a total: nothing.
function summiere(summe, eintrag) {
    summe.anzahl++;
    summe.sekunden += eintrag.sekunden || 0;
    summe.meter += eintrag.meter || 0;
    summe.kcal += eintrag.kcal || 0;
}

function summenText(summe) {
    return { anzahl: summe.anzahl + (summe.anzahl === 1 ? ' Training' : ' Trainings'),
             dauer: dauerText(summe.sekunden), strecke: kmText(summe.meter), energie: kcalText(summe.kcal) };
}

// The lines of the list, newest first: each month with its totals, in it each week with its
// totals, in it the week's workouts. A week that begins in one month and ends in the next is
// named under both, each time with the totals of the whole week.
function trainingsZeilen(trainings) {
    var wochen = {};
    var monate = {};
    var teile = trainings.map(function (eintrag) {
        var beginn = new Date(eintrag.beginn);
        var woche = isoWoche(beginn);
        var teil = { eintrag: eintrag, beginn: beginn, woche: woche,
                     wocheSchluessel: woche.jahr + '-' + woche.woche,
                     monatSchluessel: beginn.getFullYear() + '-' + beginn.getMonth() };
        if (!wochen[teil.wocheSchluessel]) { wochen[teil.wocheSchluessel] = neueSumme(); }
        if (!monate[teil.monatSchluessel]) { monate[teil.monatSchluessel] = neueSumme(); }
        summiere(wochen[teil.wocheSchluessel], eintrag);
        summiere(monate[teil.monatSchluessel], eintrag);
        return teil;
    });
    var zeilen = [];
    var monat = null;
    var woche = null;
    for (var i = 0; i < teile.length; i++) {
        var teil = teile[i];
        if (teil.monatSchluessel !== monat) {
            monat = teil.monatSchluessel;
            woche = null;
            zeilen.push({ art: 'monat', titel: monatsTitel(teil.beginn), zeitraum: '',
                          summe: summenText(monate[monat]) });
        }
        if (teil.wocheSchluessel !== woche) {
            woche = teil.wocheSchluessel;
            zeilen.push({ art: 'woche', titel: 'KW ' + teil.woche.woche, zeitraum: wochenZeitraum(teil.woche),
                          summe: summenText(wochen[woche]) });
        }
        zeilen.push(trainingsZeile(teil.eintrag));
    }
    return zeilen;
}

// --- The view's state -------------------------------------------------------------------------

// `liste` the last list that came (null before, and after the program said it keeps none);
// `fehler` why the latest answer brought none: '' for none, 'ohneGeraet', 'status', 'unlesbar',
// 'keineVerbindung'; `status` the HTTP status of an error; `geholt` when the list came.
function neuerTrainingsStand() {
    return { liste: null, fehler: '', status: 0, geholt: 0, beantwortet: false };
}

// The state after an answer to TRAININGS_LISTE: { text } for one that came, { status } for an HTTP
// error, { fehler } for none. A 404 is the program without a device (it has no such path then),
// and so is no answer before any list came; no answer after a list came is a connection lost for
// a while, and the list stays, with the time it is from.
function trainingsNachAntwort(stand, antwort, jetzt) {
    var neu = kopie(stand, { beantwortet: true, status: 0 });
    if (antwort.fehler) {
        neu.fehler = stand.liste ? 'keineVerbindung' : 'ohneGeraet';
    } else if (antwort.status === 404) {
        neu.fehler = 'ohneGeraet';
        neu.liste = null;
    } else if (antwort.status) {
        neu.fehler = 'status';
        neu.status = antwort.status;
    } else {
        var liste = leseTrainingsListe(antwort.text);
        if (liste) {
            neu.liste = liste;
            neu.fehler = '';
            neu.geholt = jetzt;
        } else {
            neu.fehler = 'unlesbar';
        }
    }
    return neu;
}

// What the view shows: `hinweis` a note above the list ('' for none), `aktuell` the workout in
// progress (null for none), `zeilen` the list's lines.
function trainingsAnzeige(stand) {
    var liste = stand.liste;
    var hinweis = '';
    if (!stand.beantwortet) {
        hinweis = 'Die Trainings werden geladen …';
    } else if (stand.fehler === 'ohneGeraet') {
        hinweis = NUR_MIT_GERAET;
    } else if (stand.fehler === 'status') {
        hinweis = 'Die Trainings können nicht gelesen werden: Der Server antwortet mit dem ' +
            'HTTP-Status ' + stand.status + '.';
    } else if (stand.fehler === 'unlesbar') {
        hinweis = 'Die Liste der Trainings ist unlesbar.';
    } else if (stand.fehler === 'keineVerbindung') {
        hinweis = 'Keine Verbindung zum Server: Die Liste ist von ' + uhrzeitText(new Date(stand.geholt)) +
            ' Uhr.';
    } else if (liste && !liste.aktuell && liste.trainings.length === 0) {
        hinweis = 'Noch keine Trainings gespeichert.';
    }
    var aktuell = liste && liste.aktuell ? trainingsZeile(liste.aktuell) : null;
    if (aktuell) { aktuell.art = 'aktuell'; }
    return { hinweis: hinweis, aktuell: aktuell, zeilen: liste ? trainingsZeilen(liste.trainings) : [] };
}
