'use strict';

var ANZEIGE = ['Trainingzeit', 'Strecke', 'Tempo', 'Energie', 'Puls'];

function element(id) { return document.getElementById(id); }

function zeigeDaten(werte) {
    hatteDaten = true;
    zeigeWerte(werte);
    setzeZustand('live', 'Verbunden');
    zeigeMeldung(null);
}

function zeigeWerte(werte) {
    for (var i = 0; i < ANZEIGE.length; i++) {
        var schluessel = ANZEIGE[i];
        var wert = hat(werte, schluessel) ? werte[schluessel].trim() : '';
        setzeWert(element('wert-' + schluessel), wert === '' ? '–' : wert);
    }
    element('Statuszeile1').textContent = hat(werte, 'Statuszeile1') ? werte.Statuszeile1.trim() : '';
    zeigeStatuszeile2(werte);
    if (werte.Strecke && werte.Strecke.indexOf('.') >= 0) { dezimalzeichen = '.'; }
    else if (werte.Strecke && werte.Strecke.indexOf(',') >= 0) { dezimalzeichen = ','; }
    if (!sitzung.beendet) {
        merkePunkt(werte);
        zeichneVerlauf();
    }
}

// The second status line comes only now and then: "Stz2S" brings a status text, "Stz2F"
// an error, "Stz2" clears it. A response without one leaves the line as it is.
function zeigeStatuszeile2(werte) {
    var arten = ['Stz2S', 'Stz2F', 'Stz2'];
    for (var i = 0; i < arten.length; i++) {
        if (hat(werte, arten[i])) {
            var zeile = element('Statuszeile2');
            zeile.textContent = werte[arten[i]].trim();
            zeile.setAttribute('data-art', arten[i]);
            return;
        }
    }
}

function setzeWert(feld, text) {
    if (feld.textContent === text) { return; }
    feld.textContent = text;
    passeAn(feld);
}

// The largest size at which the value fits its tile, so that it can be read from the
// machine. A short placeholder is sized as if it had four characters, so that it does not
// outgrow the values that follow it.
function passeAn(feld) {
    var rahmen = feld.parentNode;
    var breite = rahmen.clientWidth;
    var hoehe = rahmen.clientHeight;
    if (breite <= 0 || hoehe <= 0) { return; }
    feld.style.fontSize = '100px';
    var zeichen = Math.max(1, feld.textContent.length);
    var gemessen = (feld.getBoundingClientRect().width || 1) / zeichen * Math.max(4, zeichen);
    var groesse = Math.min(100 * breite * 0.94 / gemessen, hoehe * 0.82);
    feld.style.fontSize = Math.max(32, Math.floor(groesse)) + 'px';
}

function passeAlleAn() {
    for (var i = 0; i < ANZEIGE.length; i++) { passeAn(element('wert-' + ANZEIGE[i])); }
    zeichneVerlauf();
}

function dezimal(wert, stellen) {
    var text = wert.toFixed(stellen);
    return dezimalzeichen === ',' ? text.replace('.', ',') : text;
}

function dauerText(s) {
    var h = Math.floor(s / 3600), m = Math.floor(s / 60) % 60, r = Math.floor(s % 60);
    return (h < 10 ? '0' : '') + h + ':' + (m < 10 ? '0' : '') + m + ':' + (r < 10 ? '0' : '') + r;
}

function zeigeZusammenfassung() {
    var a = auswerten();
    element('zf-Dauer').textContent = dauerText(a.dauer);
    element('zf-Strecke').textContent = dezimal(a.strecke, 2) + ' km';
    element('zf-Energie').textContent = dezimal(a.energie, 1) + ' kcal';
    element('zf-Tempo').textContent = a.tempoAnzahl ? dezimal(a.tempoSumme / a.tempoAnzahl, 1) : '–';
    element('zf-PulsMittel').textContent = a.pulsAnzahl ? String(Math.round(a.pulsSumme / a.pulsAnzahl)) : '–';
    element('zf-PulsHoechst').textContent = a.pulsAnzahl ? String(Math.round(a.pulsHoechst)) : '–';
    var leer = sitzung.zeilen.length === 0;
    element('csv').disabled = leer;
    element('tcx').disabled = leer;
    var hinweis = element('zf-hinweis');
    hinweis.hidden = !leer && !speicherFehler;
    hinweis.textContent = leer ? 'Es wurden keine Werte aufgezeichnet.'
        : verdraengt ? 'Das Training wird inzwischen in einem anderen Tab gespeichert: Die ' +
          'Werte dieser Seite sind nur hier, bis sie neu geladen wird. Jetzt speichern!'
        : 'Der Speicher des Browsers ist voll oder gesperrt: Die Werte sind nur auf ' +
          'dieser Seite, bis sie neu geladen wird. Jetzt speichern!';
    element('zusammenfassung').hidden = false;
    // Into the dialog, so that a keyboard or a screen reader starts there and not behind it.
    (leer ? element('weiter') : element('tcx')).focus();
}
