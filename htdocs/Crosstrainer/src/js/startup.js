'use strict';

// Fullscreen, the buttons, and the first fetch.

var wurzel = document.documentElement;
var knopf = element('vollbild');

function imVollbild() { return !!(document.fullscreenElement || document.webkitFullscreenElement); }

function aktualisiereKnopf() { knopf.textContent = imVollbild() ? 'Vollbild beenden' : 'Vollbild'; }

if (!(wurzel.requestFullscreen || wurzel.webkitRequestFullscreen)) {
    knopf.hidden = true;
}
knopf.addEventListener('click', function () {
    var ergebnis;
    if (imVollbild()) {
        ergebnis = (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    } else {
        ergebnis = (wurzel.requestFullscreen || wurzel.webkitRequestFullscreen).call(wurzel);
    }
    if (ergebnis && typeof ergebnis.then === 'function') { ergebnis.then(null, function () {}); }
});
document.addEventListener('fullscreenchange', aktualisiereKnopf);
document.addEventListener('webkitfullscreenchange', aktualisiereKnopf);

element('erneut').addEventListener('click', jetztVersuchen);
element('beenden').addEventListener('click', beendeTraining);
element('weiter').addEventListener('click', neuesTraining);
element('zurueck').addEventListener('click', zurueckZumTraining);
element('verwerfen').addEventListener('click', verwerfeTraining);
element('behalten').addEventListener('click', behalteTraining);
document.addEventListener('keydown', function (ereignis) {
    if ((ereignis.key === 'Escape' || ereignis.key === 'Esc') &&
        !element('zusammenfassung').hidden) {
        ereignis.preventDefault();
        schliesseZusammenfassung();
    }
});
element('csv').addEventListener('click', speichereCsv);
element('tcx').addEventListener('click', speichereTcx);
['Statuszeile1', 'Statuszeile2', 'programm'].forEach(function (id) {
    var zeile = element(id);
    zeile.addEventListener('click', function () { zeigeGanzenText(zeile); });
    if (typeof MutationObserver === 'function') {
        new MutationObserver(function () { markiereGekuerzt(zeile); })
            .observe(zeile, { childList: true, characterData: true, subtree: true });
    }
    window.addEventListener('resize', function () { markiereGekuerzt(zeile); });
});
window.addEventListener('resize', passeAlleAn);
window.addEventListener('orientationchange', passeAlleAn);

ladeSitzung();
passeAlleAn();
haltWach();
zeigeWach();
jetztVersuchen();
