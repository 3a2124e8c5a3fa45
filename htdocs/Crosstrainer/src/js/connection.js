'use strict';

// The connection to the program: what the page knows of it and what it says about it, as pure
// functions on the page's one state (workout.js). Its fields there: `verbindung`, `unlesbar`,
// `status` and `hatteDaten` from each answer, and those below from asking the server for the
// page itself. poll.js and messages.js bring the events, control.js applies them, and draw.js
// shows verbindungsAnzeige().

// A failed fetch does not say why: a browser that refused the answer and a server that is not
// there look the same to the page. So the page asks for itself, which comes with a status line
// that every browser reads: when that answer comes while the training data keeps failing, the
// training data did come and was refused. Not at every failure, so that the program's event log
// is not filled with these requests.
var PRUEF_ABSTAND_MS = 5000;
// A failure or two in a row happens (a connection reset); a few seconds of them do not.
var FEHLER_VOR_PRUEFUNG_MS = 2500;

function neueVerbindung() {
    return {
        // Since when every fetch of the training data has failed; null while they come.
        fehlerSeit: null,
        // Asking for the page itself: whether an answer is awaited, and when it was asked last.
        pruefungLaeuft: false, letztePruefung: -Infinity,
        // Whether the server answered the last time the page asked for itself.
        serverAntwortet: false,
        // Set once the server answered on another port than 80 while the training data did not
        // come, in a browser that may refuse it there; until training data comes.
        datenAbgelehnt: false,
        // The address on port 80 that the page goes to once it answers; null until it is chosen.
        zielAufPort80: null
    };
}

// The connection's part of the state after an answer (see nextState): training data, an answer
// without it, or none.
function verbindungNachAntwort(zustand, kam, jetzt) {
    if (kam) { return { fehlerSeit: null, serverAntwortet: false, datenAbgelehnt: false }; }
    var erster = zustand.fehlerSeit === null && zustand.zielAufPort80 === null;
    return { fehlerSeit: erster ? jetzt : zustand.fehlerSeit };
}

// Whether to ask for the page itself now: the training data has failed for a while before any
// came, on plain http, and nothing has yet said why.
function sollPruefen(zustand, jetzt, http) {
    return zustand.verbindung === 'fehler' && zustand.zielAufPort80 === null && !zustand.unlesbar &&
        !zustand.hatteDaten && http && !zustand.datenAbgelehnt && !zustand.pruefungLaeuft &&
        zustand.fehlerSeit !== null && jetzt - zustand.fehlerSeit >= FEHLER_VOR_PRUEFUNG_MS &&
        jetzt - zustand.letztePruefung >= PRUEF_ABSTAND_MS;
}

function pruefungBegonnen(zustand, jetzt) {
    return kopie(zustand, { pruefungLaeuft: true, letztePruefung: jetzt });
}

// `erreicht`: the page's own answer came; `abgelehnt`: this browser may refuse training data on
// this port. Values that came meanwhile have said all.
function pruefungBeantwortet(zustand, erreicht, abgelehnt) {
    if (zustand.fehlerSeit === null) { return kopie(zustand, { pruefungLaeuft: false }); }
    return kopie(zustand, { pruefungLaeuft: false, serverAntwortet: erreicht,
                            datenAbgelehnt: erreicht && abgelehnt });
}

function mitZielAufPort80(zustand, ziel) {
    return kopie(zustand, { zielAufPort80: ziel });
}

// A paragraph of a message; `verweis`, where it has one, is an address shown as a link after it.
function absatzText(text) { return { text: text }; }

// Why the latest samples could not be counted: the values that are missing or not valid, or else
// values that jump. Each of the three is feminine: "die Trainingszeit", "die Strecke", "die Energie".
function ungezaehltGrund(zustand) {
    var m = zustand.messwerte || {};
    var namen = [];
    if (!(m.zeit >= 0)) { namen.push('Trainingszeit'); }
    if (!(m.strecke >= 0)) { namen.push('Strecke'); }
    if (!(m.energie >= 0)) { namen.push('Energie'); }
    if (namen.length === 0) { return 'Die Werte springen zurück oder zu weit vor.'; }
    if (namen.length === 1) { return 'Die ' + namen[0] + ' fehlt oder ist ungültig.'; }
    return namen.slice(0, -1).join(', ') + ' und ' + namen[namen.length - 1] +
        ' fehlen oder sind ungültig.';
}

// What the page says of its connection: `zustand` and `text` beside the title, `meldung` the
// message over the page (null for none), `warnen` whether a reload is asked about first. null
// before the first answer, when the page shows what it was loaded with. `ort`: { http, port,
// startseiteAufPort80 } of this page.
function verbindungsAnzeige(zustand, ort) {
    if (zustand.verbindung === 'live') {
        if (ungezaehlt(zustand)) {
            // Short enough for the corner of a small tablet's screen, with the button below it.
            return { zustand: 'warte', text: 'Werte ungültig', warnen: false, meldung: {
                art: 'warte', titel: 'Trainingsdaten ungültig', absaetze: [
                    absatzText(ungezaehltGrund(zustand) + ' Die Zeit steht, bis gültige Werte ' +
                               'kommen.')] } };
        }
        return { zustand: 'live', text: 'Verbunden', warnen: false, meldung: null };
    }
    if (zustand.verbindung !== 'fehler') { return null; }
    if (zustand.zielAufPort80 !== null) {
        return { zustand: 'warte', text: 'Warte auf Port 80 …', warnen: false, meldung: {
            art: 'warte', titel: 'Warte auf den Server auf Port 80 …', absaetze: [
                absatzText('Sobald der Server auf Port 80 antwortet, öffnet sich dort die ' +
                           'Anzeige von selbst.')] } };
    }
    if (zustand.status) {
        // Another server than the program's, or one in front of it: it answered, so it is there.
        return { zustand: 'fehler', text: 'Keine Trainingsdaten', warnen: false, meldung: {
            art: 'fehler', titel: 'Keine Trainingsdaten', absaetze: [
                absatzText('Der Server antwortet auf die Anfrage nach den Trainingsdaten mit dem ' +
                           'HTTP-Status ' + zustand.status + ' statt mit den Daten. Neuer ' +
                           'Versuch jede Sekunde.')] } };
    }
    if (zustand.unlesbar) {
        return { zustand: 'fehler', text: 'Keine Trainingsdaten', warnen: false, meldung: {
            art: 'fehler', titel: 'Trainingsdaten unlesbar', absaetze: [
                absatzText('Der Server hat geantwortet, aber seine Antwort enthält keine ' +
                           'Trainingsdaten. Neuer Versuch jede Sekunde.')] } };
    }
    if (zustand.hatteDaten) {
        // The values were coming in: the server has been stopped or the program closed.
        return { zustand: 'warte', text: 'Warte auf den Server …', warnen: true, meldung: {
            art: 'warte', titel: 'Warte auf den Server …', absaetze: [
                absatzText('Die Anzeige läuft von selbst weiter, sobald der Server wieder ' +
                           'gestartet ist.')] } };
    }
    if (!ort.http) {
        return { zustand: 'fehler', text: 'Keine Verbindung', warnen: false, meldung: {
            art: 'fehler', titel: 'Keine Verbindung zum Server', absaetze: [
                absatzText('Diese Seite muss über den Server des Programms geöffnet werden: ' +
                           'im Programm „Start“ drücken und dann „URL im Browser öffnen“.')] } };
    }
    if (zustand.datenAbgelehnt) { return hinweisPort80(ort); }
    if (zustand.serverAntwortet) {
        return { zustand: 'fehler', text: 'Keine Trainingsdaten', warnen: false, meldung: {
            art: 'fehler', titel: 'Keine Trainingsdaten', absaetze: [
                absatzText('Der Server antwortet, aber die Trainingsdaten kommen nicht an. Neuer ' +
                           'Versuch jede Sekunde.')] } };
    }
    return { zustand: 'fehler', text: 'Keine Verbindung', warnen: true, meldung: {
        art: 'fehler', titel: 'Keine Verbindung zum Server', absaetze: [
            absatzText('Die Trainingsdaten können nicht gelesen werden. Läuft der Server im ' +
                       'Programm? Neuer Versuch jede Sekunde.')] } };
}

// The training data comes without a status line. Chromium-based browsers take such an answer
// only on port 80; Firefox takes it on any port. Short enough to fit a small tablet's screen
// with the button below it. The address on port 80 is a link (`verweis`) at the end of the
// second paragraph; without the right to bind port 80, the program's event log says so and
// where to read on.
function hinweisPort80(ort) {
    var abhilfe = absatzText('Abhilfe: Im Programm bei „Service-Nr.“ die Zahl 80 eintragen, mit ' +
                             '„Stop“ und „Start“ neu starten und dann öffnen: ');
    abhilfe.verweis = ort.startseiteAufPort80;
    return { zustand: 'fehler', text: 'Keine Trainingsdaten', warnen: false, meldung: {
        art: 'port', titel: 'Trainingsdaten können nicht gelesen werden', absaetze: [
            absatzText('Dieser Browser lehnt die Trainingsdaten des Programms auf Port ' +
                       ort.port + ' ab: Er nimmt sie nur auf Port 80 an.'),
            abhilfe,
            absatzText('Oder diese Seite in einem anderen Browser öffnen, etwa Firefox: Er liest ' +
                       'sie auf jedem Port.')] } };
}
