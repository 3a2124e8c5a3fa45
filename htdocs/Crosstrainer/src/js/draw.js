'use strict';

// Draws a state of workout.js: the figures of the workout, the status lines, the connection
// (as connection.js words it), the chart and the summary. It only reads the state. Only what
// changed is touched, so that a selection, a focused button or the size of a figure stays as it is.

var ANZEIGE = ['Trainingzeit', 'Strecke', 'Tempo', 'Energie', 'Puls'];
// What a tile shows while its value is missing.
var FEHLT = '–';
var ZEIT_FEHLT = '--:--:--';

function element(id) { return document.getElementById(id); }

function dezimal(wert, stellen, dezimalzeichen) {
    var text = wert.toFixed(stellen);
    return dezimalzeichen === ',' ? text.replace('.', ',') : text;
}

function dauerText(s) {
    var h = Math.floor(s / 3600), m = Math.floor(s / 60) % 60, r = Math.floor(s % 60);
    return (h < 10 ? '0' : '') + h + ':' + (m < 10 ? '0' : '') + m + ':' + (r < 10 ? '0' : '') + r;
}

// The figures of a state: the workout's own, counted from its start, and the values of now.
function anzeigeWerte(zustand) {
    var a = zustand.auswertung;
    var m = zustand.messwerte;
    var dz = zustand.dezimalzeichen;
    var gezaehlt = a.punkte.length > 0;
    return {
        Trainingzeit: gezaehlt ? dauerText(a.dauer) : ZEIT_FEHLT,
        Strecke: gezaehlt ? dezimal(a.strecke, 2, dz) : FEHLT,
        Energie: gezaehlt ? dezimal(a.energie, 1, dz) : FEHLT,
        Tempo: m && !isNaN(m.tempo) ? dezimal(m.tempo, 1, dz) : FEHLT,
        Puls: m && !isNaN(m.puls) ? String(Math.round(m.puls)) : FEHLT
    };
}

// The program's own totals, small: "Programm: 00:40:12 · 19,77 km · 65,2 kcal".
function programmZeile(zustand) {
    var m = zustand.messwerte;
    if (!m) { return ''; }
    var teile = [isNaN(m.zeit) ? '–' : dauerText(m.zeit),
                 (isNaN(m.strecke) ? '–' : dezimal(m.strecke, 2, zustand.dezimalzeichen)) + ' km',
                 (isNaN(m.energie) ? '–' : dezimal(m.energie, 1, zustand.dezimalzeichen)) + ' kcal'];
    return 'Programm: ' + teile.join(' · ');
}

function setzeText(feld, text) {
    if (feld.textContent !== text) { feld.textContent = text; }
}

function setzeWert(feld, text) {
    if (feld.textContent === text) { return; }
    feld.textContent = text;
    // The figure a placeholder later stands in for.
    if (text !== FEHLT && text !== ZEIT_FEHLT) { feld.setAttribute('data-zahl', text); }
    passeAn(feld);
}

// The largest size at which the value and its unit fit the tile, so that they can be read from
// the machine. A short value is sized as if it had four characters, so that it does not outgrow
// the values that follow it. A placeholder is sized as the figure it stands in for (or digits
// where none was shown yet): a dash is narrower than a digit, and must not make the tile jump.
function passeAn(feld) {
    var zeile = feld.parentNode;
    var rahmen = zeile.parentNode;
    var breite = rahmen.clientWidth;
    var hoehe = rahmen.clientHeight;
    if (breite <= 0 || hoehe <= 0) { return; }
    zeile.style.fontSize = '100px';
    var text = feld.textContent;
    var platzhalter = text === FEHLT || text === ZEIT_FEHLT;
    if (platzhalter) { feld.textContent = feld.getAttribute('data-zahl') || text.replace(/[-–]/g, '0'); }
    var zeichen = Math.max(1, feld.textContent.length);
    var wertBreite = feld.getBoundingClientRect().width || 1;
    var gemessen = zeile.getBoundingClientRect().width + wertBreite / zeichen * Math.max(0, 4 - zeichen);
    var groesse = Math.max(32, Math.floor(Math.min(100 * breite * 0.94 / gemessen, hoehe * 0.82)));
    zeile.style.fontSize = groesse + 'px';
    // The unit does not shrink below the page's smallest text: measured once more at this size.
    var jetzt = zeile.getBoundingClientRect().width;
    if (jetzt > breite * 0.94) {
        zeile.style.fontSize = Math.max(32, Math.floor(groesse * breite * 0.94 / jetzt)) + 'px';
    }
    if (platzhalter) { feld.textContent = text; }
}

function passeAlleAn() {
    for (var i = 0; i < ANZEIGE.length; i++) { passeAn(element('wert-' + ANZEIGE[i])); }
}

function zeichneVerlauf(zustand) {
    var d = diagramm(zustand.auswertung.verlauf, zustand.dezimalzeichen);
    element('kurve-Strecke').setAttribute('d', d.strecke);
    element('kurve-Energie').setAttribute('d', d.energie);
    setzeText(element('achse-Strecke'), d.achseStrecke);
    setzeText(element('achse-Energie'), d.achseEnergie);
    setzeText(element('zeit-von'), d.von);
    setzeText(element('zeit-bis'), d.bis);
}

var SPEICHER_WARNUNG = {
    verdraengt: 'Nicht gespeichert: Ein anderer Tab hat das Training übernommen.',
    voll: 'Nicht gespeichert: Der Speicher des Browsers ist voll oder gesperrt.'
};

// The summary's texts: the same count as the tiles, with units.
function zusammenfassung(zustand) {
    var a = zustand.auswertung;
    var dz = zustand.dezimalzeichen;
    var leer = zustand.training.zeilen.length === 0;
    return {
        Dauer: dauerText(a.dauer),
        Strecke: dezimal(a.strecke, 2, dz) + ' km',
        Energie: dezimal(a.energie, 1, dz) + ' kcal',
        Tempo: a.tempoAnzahl ? dezimal(a.tempoSumme / a.tempoAnzahl, 1, dz) + ' km/h' : '–',
        PulsMittel: a.pulsAnzahl ? Math.round(a.pulsSumme / a.pulsAnzahl) + ' 1/min' : '–',
        PulsHoechst: a.pulsAnzahl ? Math.round(a.pulsHoechst) + ' 1/min' : '–',
        csv: !leer,
        // A track needs a point: none when no sample could be counted.
        tcx: a.punkte.length > 0,
        hinweis: leer ? 'Es wurden keine Werte aufgezeichnet.'
            : zustand.speicher === 'verdraengt' ? 'Das Training wird inzwischen in einem anderen ' +
              'Tab gespeichert: Die Werte dieser Seite sind nur hier, bis sie neu geladen wird. ' +
              'Jetzt speichern!'
            : zustand.speicher ? 'Der Speicher des Browsers ist voll oder gesperrt: Die Werte ' +
              'sind nur auf dieser Seite, bis sie neu geladen wird. Jetzt speichern!'
            : ''
    };
}

// The program's device sends nothing: the values it answers with are old.
function geraetSendetNicht(zustand) {
    return zustand.verbindung === 'live' && !!zustand.messwerte && zustand.messwerte.stumm;
}

function zeigeZusammenfassung(zustand) {
    var texte = zusammenfassung(zustand);
    var felder = ['Dauer', 'Strecke', 'Energie', 'Tempo', 'PulsMittel', 'PulsHoechst'];
    for (var i = 0; i < felder.length; i++) { setzeText(element('zf-' + felder[i]), texte[felder[i]]); }
    element('csv').disabled = !texte.csv;
    element('tcx').disabled = !texte.tcx;
    var hinweis = element('zf-hinweis');
    hinweis.hidden = !texte.hinweis;
    setzeText(hinweis, texte.hinweis);
    element('zf-frage').hidden = !zustand.frage;
}

// What was drawn last: the drawing's own memory of the page, none of its state. Focus moves only
// when a dialog opens or closes; a message is built again only when it changed, since building
// the same message every second would reset a selection or a focused link.
var gezeichnet = { beendet: false, frage: false, meldung: '' };

function absatz(text) {
    var p = document.createElement('p');
    p.textContent = text;
    return p;
}

// A paragraph of connection.js; its link, where it has one, goes to port 80 only once the server
// answers there.
function absatzMitVerweis(teil) {
    var p = absatz(teil.text);
    if (!teil.verweis) { return p; }
    var ziel = teil.verweis;
    var verweis = document.createElement('a');
    verweis.href = ziel;
    verweis.textContent = ziel;
    verweis.addEventListener('click', function (ereignis) {
        // A browser that cannot ask first simply follows the link.
        if (typeof fetch !== 'function') { return; }
        ereignis.preventDefault();
        geheZuPort80(ziel);
    });
    p.appendChild(verweis);
    return p;
}

function zeigeMeldung(meldung) {
    var kasten = element('meldung');
    if (meldung === null) {
        kasten.hidden = true;
        gezeichnet.meldung = '';
        return;
    }
    var kennung = meldung.art + '|' + meldung.titel + '|' + meldung.absaetze.map(function (teil) {
        return teil.text + (teil.verweis || '');
    }).join('|');
    if (kennung === gezeichnet.meldung && !kasten.hidden) { return; }
    gezeichnet.meldung = kennung;
    kasten.setAttribute('data-art', meldung.art);
    element('meldung-titel').textContent = meldung.titel;
    var text = element('meldung-text');
    while (text.firstChild) { text.removeChild(text.firstChild); }
    for (var i = 0; i < meldung.absaetze.length; i++) {
        text.appendChild(absatzMitVerweis(meldung.absaetze[i]));
    }
    kasten.hidden = false;
}

// The connection beside the title, the message over the page, and whether a reload is asked
// about first. Before the first answer the page shows what it was loaded with.
function zeichneVerbindung(zustand) {
    var anzeige = verbindungsAnzeige(zustand, ortDerSeite());
    if (!anzeige) { return; }
    var kopf = element('verbindung');
    kopf.setAttribute('data-zustand', anzeige.zustand);
    kopf.textContent = anzeige.text;
    zeigeMeldung(anzeige.meldung);
    frageVorNeuLaden(anzeige.warnen);
}

function zeichne(zustand) {
    var werte = anzeigeWerte(zustand);
    for (var i = 0; i < ANZEIGE.length; i++) { setzeWert(element('wert-' + ANZEIGE[i]), werte[ANZEIGE[i]]); }
    var w = zustand.werte;
    setzeText(element('Statuszeile1'), w && hat(w, 'Statuszeile1') ? w.Statuszeile1 : '');
    var zeile2 = element('Statuszeile2');
    setzeText(zeile2, zustand.statuszeile2.text);
    zeile2.setAttribute('data-art', zustand.statuszeile2.art);
    setzeText(element('programm'), programmZeile(zustand));
    var stumm = geraetSendetNicht(zustand);
    element('geraet').hidden = !stumm;
    var warnung = element('speicher-warnung');
    warnung.hidden = !zustand.speicher;
    setzeText(warnung, SPEICHER_WARNUNG[zustand.speicher] || '');
    zeichneVerlauf(zustand);

    zeichneVerbindung(zustand);
    // Old figures look old: while waiting, while the device sends nothing, and while no sample
    // counts.
    var alt = zustand.verbindung !== 'live' || stumm || ungezaehlt(zustand);
    document.body.className = alt ? 'alt' : '';

    var beendet = zustand.training.beendet;
    if (beendet) { zeigeZusammenfassung(zustand); }
    element('zusammenfassung').hidden = !beendet;
    // Into a dialog as it opens, so that a keyboard or a screen reader starts there and not
    // behind it; back to the button that opened it as it closes.
    if (beendet && !gezeichnet.beendet) {
        (element('tcx').disabled ? element('weiter') : element('tcx')).focus();
    } else if (!beendet && gezeichnet.beendet) {
        element('beenden').focus();
    } else if (beendet && zustand.frage && !gezeichnet.frage) {
        element('behalten').focus();
    } else if (beendet && !zustand.frage && gezeichnet.frage) {
        element('weiter').focus();
    }
    gezeichnet.beendet = beendet;
    gezeichnet.frage = zustand.frage;
}
