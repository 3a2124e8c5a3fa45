'use strict';

// The session: every sample, kept in the browser until the next training begins.
// The program stores nothing, so the page keeps the workout itself, in local storage so that
// it survives a reload. Samples are compact arrays in parts of TEIL_ZEILEN: each second only
// the newest part is written again, however long the training runs.
var SPEICHER = 'quorvane-training';
var TEIL_ZEILEN = 300;
// How many samples local storage holds; after a failed write, the next one starts there.
var gesichert = 0;
var speicherFehler = false;
// A second tab with this page must not write its samples over the other's: the page that
// loaded or began the stored training last keeps it, and the other one keeps its samples in
// itself only. `seite` marks this page in the stored head.
var seite = Date.now().toString(36) + '-' + Math.random().toString(36).slice(2);
var kopfGeschrieben = false;
var verdraengt = false;

// zeilen: one array per fetched sample: milliseconds since `beginn`, then the raw values in
// the order of `schluessel`, the wire's keys as they first came (null where a sample lacks
// one).
function neueSitzung() {
    return { beginn: 0, schluessel: [], zeilen: [], beendet: false };
}

function schreibeSpeicher(name, wert) {
    try {
        localStorage.setItem(name, wert);
        return true;
    } catch (fehler) {
        // Quota exceeded or storage switched off: the samples stay in the page, and the
        // files still hold all of them; only a reload would lose them.
        speicherFehler = true;
        return false;
    }
}

// The head names only parts that are up to date, so that a reload never joins an outdated
// part to a newer one and silently skips samples.
function sichereSitzung() {
    if (kopfGeschrieben && !verdraengt) {
        var gespeichert = leseSpeicher(SPEICHER);
        verdraengt = !!gespeichert && gespeichert.seite !== seite;
    }
    if (verdraengt) {
        speicherFehler = true;
        return;
    }
    var teile = Math.ceil(sitzung.zeilen.length / TEIL_ZEILEN);
    var aktuell = Math.floor(gesichert / TEIL_ZEILEN);
    while (aktuell < teile) {
        var erste = aktuell * TEIL_ZEILEN;
        if (!schreibeSpeicher(SPEICHER + '-' + aktuell,
                              JSON.stringify(sitzung.zeilen.slice(erste, erste + TEIL_ZEILEN)))) {
            break;
        }
        aktuell++;
    }
    var kopf = schreibeSpeicher(SPEICHER, JSON.stringify({
        version: 1, beginn: sitzung.beginn, schluessel: sitzung.schluessel, teile: aktuell,
        beendet: sitzung.beendet, seite: seite }));
    kopfGeschrieben = kopfGeschrieben || kopf;
    if (kopf && aktuell === teile) { gesichert = sitzung.zeilen.length; }
    speicherFehler = gesichert < sitzung.zeilen.length;
}

function leseSpeicher(name) {
    try {
        return JSON.parse(localStorage.getItem(name) || 'null');
    } catch (fehler) {
        return null;
    }
}

// A sample as `nimmAuf` keeps it; anything else in storage did not come from this page.
function istZeile(zeile) {
    if (!Array.isArray(zeile) || typeof zeile[0] !== 'number' || !isFinite(zeile[0])) { return false; }
    for (var i = 1; i < zeile.length; i++) {
        if (zeile[i] !== null && typeof zeile[i] !== 'string') { return false; }
    }
    return true;
}

function ladeSitzung() {
    var kopf = leseSpeicher(SPEICHER);
    if (!kopf || kopf.version !== 1 || !Array.isArray(kopf.schluessel) ||
        typeof kopf.beginn !== 'number' || !isFinite(kopf.beginn)) {
        return;
    }
    sitzung.beginn = kopf.beginn;
    sitzung.schluessel = kopf.schluessel.map(String);
    sitzung.beendet = !!kopf.beendet;
    for (var i = 0; i < (+kopf.teile || 0); i++) {
        var teil = leseSpeicher(SPEICHER + '-' + i);
        // Only whole parts in order, each but the last one full: a sample must never be
        // skipped unnoticed, and the parts written later must follow on from these.
        if (!Array.isArray(teil) || !teil.every(istZeile) || teil.length > TEIL_ZEILEN ||
            sitzung.zeilen.length % TEIL_ZEILEN !== 0) {
            break;
        }
        Array.prototype.push.apply(sitzung.zeilen, teil);
    }
    // Without a sample the columns come again in the order of the wire.
    if (sitzung.zeilen.length === 0) { sitzung.schluessel = []; }
    gesichert = sitzung.zeilen.length;
    sichereSitzung();
    for (var z = 0; z < sitzung.zeilen.length; z++) { merkePunkt(alsWerte(sitzung.zeilen[z])); }
    if (sitzung.zeilen.length > 0) { zeigeWerte(alsWerte(sitzung.zeilen[sitzung.zeilen.length - 1])); }
    zeichneVerlauf();
    if (sitzung.beendet) { zeigeZusammenfassung(); }
}

function loescheSpeicher() {
    try {
        var namen = [];
        for (var i = 0; i < localStorage.length; i++) { namen.push(localStorage.key(i)); }
        namen.forEach(function (name) {
            if (name === SPEICHER || name.indexOf(SPEICHER + '-') === 0) { localStorage.removeItem(name); }
        });
    } catch (fehler) {
        // Nothing stored, or storage is switched off.
    }
}

function nimmAuf(werte, zeitpunkt) {
    if (sitzung.beendet) { return; }
    if (sitzung.zeilen.length === 0) { sitzung.beginn = zeitpunkt; }
    var zeile = [zeitpunkt - sitzung.beginn];
    for (var schluessel in werte) {
        var stelle = sitzung.schluessel.indexOf(schluessel);
        if (stelle < 0) { stelle = sitzung.schluessel.push(schluessel) - 1; }
        while (zeile.length < stelle + 1) { zeile.push(null); }
        zeile[stelle + 1] = werte[schluessel];
    }
    sitzung.zeilen.push(zeile);
    sichereSitzung();
}

function alsWerte(zeile) {
    var werte = Object.create(null);
    for (var i = 0; i < sitzung.schluessel.length; i++) {
        var wert = zeile[i + 1];
        if (wert !== null && wert !== undefined) { werte[sitzung.schluessel[i]] = String(wert); }
    }
    return werte;
}

var sitzung = neueSitzung();
