'use strict';

// The page's connection as the browser sees it: where the page was loaded from, asking the
// server for the page itself, and going to port 80. What the page knows of its connection is in
// its one state (connection.js); nothing here keeps any of it.

function laeuftAufAnderemPortAls80() {
    return location.protocol === 'http:' && location.port !== '' && location.port !== '80';
}

function startseiteAufPort80() {
    return 'http://' + location.hostname + location.pathname;
}

// Where this page was loaded from, as connection.js needs it.
function ortDerSeite() {
    return { http: location.protocol === 'http:', port: location.port,
             startseiteAufPort80: startseiteAufPort80() };
}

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

// Firefox reads training data without a status line on every port: there a failure has another
// cause, and the page must not blame the browser.
function liestAntwortOhneStatuszeile() {
    return typeof window.mozInnerScreenX === 'number';
}

// Asks for the page itself (see connection.js): `fertig(erreicht, abgelehnt)`, `abgelehnt` when
// this browser may refuse the training data on this port.
function frageNachSeite(fertig) {
    holeOhneAuswertung(location.pathname, {}, function (erreicht) {
        fertig(erreicht, laeuftAufAnderemPortAls80() && !liestAntwortOhneStatuszeile());
    });
}

// While the server cannot be reached, a reload would end on the browser's error page, and
// nothing of this page could bring the dashboard back from there: the browser asks first. It
// does so only on a page that has been tapped, and a person may still go on.
function warneVorNeuLaden(ereignis) {
    ereignis.preventDefault();
    ereignis.returnValue = '';
    return '';
}

function frageVorNeuLaden(ja) {
    if (ja) { window.addEventListener('beforeunload', warneVorNeuLaden); }
    else { window.removeEventListener('beforeunload', warneVorNeuLaden); }
}

// Going to the address on port 80 before the server listens there would end on the browser's
// error page. So the page goes only once that address has answered, and waits here until then.
function versucheZiel(ziel) {
    // Another origin, which sends no CORS header: an opaque answer is enough to know it came.
    holeOhneAuswertung(ziel, { mode: 'no-cors' }, function (erreicht) {
        if (erreicht) { location.href = ziel; }
        else { setTimeout(function () { versucheZiel(ziel); }, 1000); }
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
