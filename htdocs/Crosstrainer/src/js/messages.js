'use strict';

// The connection state beside the title, and the messages about the connection over the page.

function setzeZustand(zustand, text) {
    var anzeige = element('verbindung');
    anzeige.setAttribute('data-zustand', zustand);
    anzeige.textContent = text;
}

// Training data came: the server is there and the browser reads it.
function antwortenKommen() {
    fehlerSeit = null;
    serverAntwortet = false;
    datenAbgelehnt = false;
    serverUnerreichbar(false);
}

function laeuftAufAnderemPortAls80() {
    return location.protocol === 'http:' && location.port !== '' && location.port !== '80';
}

function startseiteAufPort80() {
    return 'http://' + location.hostname + location.pathname;
}

function absatz(text, klasse) {
    var p = document.createElement('p');
    p.textContent = text;
    if (klasse) { p.className = klasse; }
    return p;
}

// A failed fetch does not say why: a browser that refused the answer and a server that is not
// there look the same to the page. So the page asks for itself, which comes with a status line
// that every browser reads: when that answer comes while the training data keeps failing, the
// training data did come and was refused. Not at every failure, so that the program's event log
// is not filled with these requests.
var PRUEF_ABSTAND_MS = 5000;
// A failure or two in a row happens (a connection reset); a few seconds of them do not.
var FEHLER_VOR_PRUEFUNG_MS = 2500;
// Since when every fetch of the training data has failed; null while they come.
var fehlerSeit = null;
var pruefungLaeuft = false;
var letztePruefung = -Infinity;
// Whether the server answered the last time the page asked for itself.
var serverAntwortet = false;
// Set once the server answered on another port than 80 while the training data did not come,
// in a browser that may refuse it there: for the rest of this page's life, since it is the
// browser that refuses, and the browser stays the same.
var datenAbgelehnt = false;

function holeOhneAuswertung(adresse, optionen, fertig) {
    if (typeof fetch !== 'function') { fertig(false); return; }
    optionen.cache = 'no-store';
    fetch(adresse, optionen).then(function (antwort) {
        fertig(antwort.type === 'opaque' || antwort.ok);
        // The answer's arrival is all that counts; its body is not needed.
        if (antwort.body && typeof antwort.body.cancel === 'function') {
            antwort.body.cancel().then(null, function () {});
        }
    }, function () { fertig(false); });
}

function pruefeServer() {
    var jetzt = Date.now();
    if (pruefungLaeuft || fehlerSeit === null || jetzt - fehlerSeit < FEHLER_VOR_PRUEFUNG_MS ||
        jetzt - letztePruefung < PRUEF_ABSTAND_MS) {
        return;
    }
    pruefungLaeuft = true;
    letztePruefung = jetzt;
    holeOhneAuswertung(location.pathname, {}, function (erreicht) {
        pruefungLaeuft = false;
        // Values that came meanwhile have said all.
        if (fehlerSeit === null) { return; }
        serverAntwortet = erreicht;
        datenAbgelehnt = erreicht && laeuftAufAnderemPortAls80() && !liestAntwortOhneStatuszeile();
        zeigeVerbindungsfehler(false);
    });
}

// Firefox reads training data without a status line on every port: there a failure has another
// cause, and the page must not blame the browser.
function liestAntwortOhneStatuszeile() {
    return typeof window.mozInnerScreenX === 'number';
}

// While the server cannot be reached, a reload would end on the browser's error page, and
// nothing of this page could bring the dashboard back from there: the browser asks first. It
// does so only on a page that has been tapped, and a person may still go on.
function warneVorNeuLaden(ereignis) {
    ereignis.preventDefault();
    ereignis.returnValue = '';
    return '';
}

function serverUnerreichbar(ja) {
    if (ja) { window.addEventListener('beforeunload', warneVorNeuLaden); }
    else { window.removeEventListener('beforeunload', warneVorNeuLaden); }
}

// `unlesbar`: an answer came, but it held no training data; `status`: the HTTP status of that
// answer where it was an error; `hatteDaten`: values have come since the page was loaded.
function zeigeFehler(unlesbar, hatteDaten, status) {
    if (zielAufPort80) { return; }
    if (!unlesbar && fehlerSeit === null) { fehlerSeit = Date.now(); }
    zeigeVerbindungsfehler(unlesbar, hatteDaten, status);
}

function zeigeVerbindungsfehler(unlesbar, hatteDaten, status) {
    if (status) {
        // Another server than the program's, or one in front of it: it answered, so it is there.
        serverUnerreichbar(false);
        setzeZustand('fehler', 'Keine Trainingsdaten');
        zeigeMeldung('fehler', 'Keine Trainingsdaten', [
            absatz('Der Server antwortet auf die Anfrage nach den Trainingsdaten mit dem ' +
                   'HTTP-Status ' + status + ' statt mit den Daten. Neuer Versuch jede Sekunde.')]);
    } else if (unlesbar) {
        serverUnerreichbar(false);
        setzeZustand('fehler', 'Keine Trainingsdaten');
        zeigeMeldung('fehler', 'Trainingsdaten unlesbar', [
            absatz('Der Server hat geantwortet, aber seine Antwort enthält keine ' +
                   'Trainingsdaten. Neuer Versuch jede Sekunde.')]);
    } else if (hatteDaten) {
        // The values were coming in: the server has been stopped or the program closed.
        serverUnerreichbar(true);
        setzeZustand('warte', 'Warte auf den Server …');
        zeigeMeldung('warte', 'Warte auf den Server …', [
            absatz('Die Anzeige läuft von selbst weiter, sobald der Server wieder ' +
                   'gestartet ist.')]);
    } else if (location.protocol !== 'http:') {
        setzeZustand('fehler', 'Keine Verbindung');
        zeigeMeldung('fehler', 'Keine Verbindung zum Server', [
            absatz('Diese Seite muss über den Server des Programms geöffnet werden: ' +
                   'im Programm „Start“ drücken und dann „URL im Browser öffnen“.')]);
    } else if (datenAbgelehnt) {
        serverUnerreichbar(false);
        zeigeHinweisPort80();
    } else if (serverAntwortet) {
        serverUnerreichbar(false);
        setzeZustand('fehler', 'Keine Trainingsdaten');
        zeigeMeldung('fehler', 'Keine Trainingsdaten', [
            absatz('Der Server antwortet, aber die Trainingsdaten kommen nicht an. Neuer ' +
                   'Versuch jede Sekunde.')]);
        pruefeServer();
    } else {
        serverUnerreichbar(true);
        setzeZustand('fehler', 'Keine Verbindung');
        zeigeMeldung('fehler', 'Keine Verbindung zum Server', [
            absatz('Die Trainingsdaten können nicht gelesen werden. Läuft der Server im ' +
                   'Programm? Neuer Versuch jede Sekunde.')]);
        pruefeServer();
    }
}

// The training data comes without a status line. Chromium-based browsers take such an answer
// only on port 80; Firefox takes it on any port. Short enough to fit a small tablet's screen
// with the button below it.
function zeigeHinweisPort80() {
    setzeZustand('fehler', 'Keine Trainingsdaten');
    var ziel = startseiteAufPort80();
    var verweis = document.createElement('a');
    verweis.href = ziel;
    verweis.textContent = ziel;
    verweis.addEventListener('click', function (ereignis) {
        // A browser that cannot ask first simply follows the link.
        if (typeof fetch !== 'function') { return; }
        ereignis.preventDefault();
        oeffneAufPort80(ziel);
    });
    var abhilfe = absatz('Abhilfe: Im Programm bei „Service-Nr.“ die Zahl 80 eintragen, mit ' +
                         '„Stop“ und „Start“ neu starten und dann öffnen: ');
    abhilfe.appendChild(verweis);
    // Without the right to bind port 80, the program's event log says so and where to read on.
    zeigeMeldung('port', 'Trainingsdaten können nicht gelesen werden', [
        absatz('Dieser Browser lehnt die Trainingsdaten des Programms auf Port ' +
               location.port + ' ab: Er nimmt sie nur auf Port 80 an.'),
        abhilfe,
        absatz('Oder diese Seite in einem anderen Browser öffnen, etwa Firefox: Er liest ' +
               'sie auf jedem Port.')]);
}

// Going to the address on port 80 before the server listens there would end on the browser's
// error page. So the page goes only once that address has answered, and waits here until then.
var zielAufPort80 = null;

function oeffneAufPort80(ziel) {
    zielAufPort80 = ziel;
    setzeZustand('warte', 'Warte auf Port 80 …');
    zeigeMeldung('warte', 'Warte auf den Server auf Port 80 …', [
        absatz('Sobald der Server auf Port 80 antwortet, öffnet sich dort die Anzeige von ' +
               'selbst.')]);
    versucheZiel();
}

function versucheZiel() {
    // Another origin, which sends no CORS header: an opaque answer is enough to know it came.
    holeOhneAuswertung(zielAufPort80, { mode: 'no-cors' }, function (erreicht) {
        if (erreicht) { location.href = zielAufPort80; }
        else { setTimeout(versucheZiel, 1000); }
    });
}

// A status line cut at the screen's edge, in full over the bottom of the page until tapped.
function zeigeGanzenText(zeile) {
    if (zeile.scrollWidth <= zeile.clientWidth) { return; }
    var kasten = element('ganzer-text');
    if (!kasten) {
        kasten = document.createElement('p');
        kasten.id = 'ganzer-text';
        kasten.className = 'ganzer-text';
        kasten.setAttribute('role', 'status');
        kasten.addEventListener('click', function () { kasten.hidden = true; });
        document.body.appendChild(kasten);
    }
    kasten.textContent = zeile.textContent;
    kasten.hidden = false;
}

function markiereGekuerzt(zeile) {
    zeile.classList.toggle('gekuerzt', zeile.scrollWidth > zeile.clientWidth);
}

var letzteMeldung = '';

function zeigeMeldung(art, titel, absaetze) {
    var kasten = element('meldung');
    if (art === null) {
        kasten.hidden = true;
        letzteMeldung = '';
        return;
    }
    // Rebuilding the same message every second would reset a selection or a focused link.
    var kennung = art + '|' + titel + '|' + absaetze.map(function (p) { return p.textContent; }).join('|');
    if (kennung === letzteMeldung && !kasten.hidden) { return; }
    letzteMeldung = kennung;
    kasten.setAttribute('data-art', art);
    element('meldung-titel').textContent = titel;
    var text = element('meldung-text');
    while (text.firstChild) { text.removeChild(text.firstChild); }
    for (var i = 0; i < absaetze.length; i++) { text.appendChild(absaetze[i]); }
    kasten.hidden = false;
}
