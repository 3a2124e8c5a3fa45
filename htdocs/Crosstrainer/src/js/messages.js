'use strict';

// The connection state beside the title, and the messages about the connection over the page.

function setzeZustand(zustand, text) {
    var anzeige = element('verbindung');
    anzeige.setAttribute('data-zustand', zustand);
    anzeige.textContent = text;
    document.body.className = zustand === 'live' ? '' : 'alt';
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

// `unlesbar`: an answer came, but it held no training data; `hatteDaten`: values have come
// since the page was loaded.
function zeigeFehler(unlesbar, hatteDaten) {
    if (unlesbar) {
        setzeZustand('fehler', 'Keine Trainingsdaten');
        zeigeMeldung('fehler', 'Trainingsdaten unlesbar', [
            absatz('Der Server hat geantwortet, aber seine Antwort enthält keine ' +
                   'Trainingsdaten. Neuer Versuch jede Sekunde.')]);
    } else if (hatteDaten) {
        // The values were coming in: the server has been stopped or the program closed.
        setzeZustand('warte', 'Warte auf den Server …');
        zeigeMeldung('warte', 'Warte auf den Server …', [
            absatz('Die Verbindung zum Programm ist unterbrochen. Die Anzeige läuft von ' +
                   'selbst weiter, sobald der Server wieder gestartet ist.')]);
    } else if (location.protocol !== 'http:') {
        setzeZustand('fehler', 'Keine Verbindung');
        zeigeMeldung('fehler', 'Keine Verbindung zum Server', [
            absatz('Diese Seite muss über den Server des Programms geöffnet werden: ' +
                   'im Programm „Start“ drücken und dann „URL im Browser öffnen“.')]);
    } else if (laeuftAufAnderemPortAls80()) {
        // The training data comes without a status line. Chromium-based browsers take such
        // an answer only on port 80; Firefox takes it on any port.
        setzeZustand('fehler', 'Keine Trainingsdaten');
        var ziel = startseiteAufPort80();
        var verweis = document.createElement('a');
        verweis.href = ziel;
        verweis.textContent = ziel;
        var weiter = absatz('Danach diese Seite über die neue Adresse öffnen: ');
        weiter.appendChild(verweis);
        zeigeMeldung('port', 'Trainingsdaten können nicht gelesen werden', [
            absatz('Dieser Browser lehnt die Trainingsdaten des Programms auf Port ' +
                   location.port + ' ab: Er nimmt Antworten ohne HTTP-Statuszeile nur ' +
                   'auf Port 80 an.'),
            absatz('Abhilfe: Im Programm bei „Service-Nr.“ die Zahl 80 eintragen, den ' +
                   'Server mit „Stop“ anhalten und mit „Start“ neu starten.'),
            weiter,
            absatz('Oder diese Seite in einem anderen Browser öffnen, etwa Firefox: Er ' +
                   'liest die Trainingsdaten auf jedem Port.'),
            absatz('Lässt sich der Server auf Port 80 nicht starten, fehlt dem Programm ' +
                   'unter Linux die Berechtigung für Ports unter 1024. Das Debian-Paket ' +
                   'erteilt sie bei der Installation; für ein selbst gebautes Programm ' +
                   'steht der Befehl in der Anleitung (README).', 'leise')]);
    } else {
        setzeZustand('fehler', 'Keine Verbindung');
        zeigeMeldung('fehler', 'Keine Verbindung zum Server', [
            absatz('Die Trainingsdaten können nicht gelesen werden. Läuft der Server im ' +
                   'Programm? Neuer Versuch jede Sekunde.')]);
    }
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
