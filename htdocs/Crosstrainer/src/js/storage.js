'use strict';

// The program stores nothing, so the page keeps the training itself, in local storage, so that a
// reload loses nothing. Samples are compact arrays in parts of TEIL_ZEILEN: each second only the
// newest part is written again, however long the training runs. A second tab with this page must
// not write its samples over the other's: the page that loaded or began the stored training last
// keeps it, and the other one keeps its samples in itself only, and says so at once.

var SPEICHER = 'quorvane-training';
var TEIL_ZEILEN = 300;

// A sample as workout.js keeps it; anything else in storage did not come from this page.
function istZeile(zeile) {
    if (!Array.isArray(zeile) || typeof zeile[0] !== 'number' || !isFinite(zeile[0]) || zeile[0] < 0) {
        return false;
    }
    for (var i = 1; i < zeile.length; i++) {
        if (zeile[i] !== null && typeof zeile[i] !== 'string') { return false; }
    }
    return true;
}

// `ablage` is local storage, or anything with its methods; `seite` names this page in the
// stored head. sichere() answers '' when the training is stored, 'verdraengt' when another tab
// has taken storage over, 'voll' when storage refused to take it.
function neuerSpeicher(ablage, seite) {
    // How many samples storage holds; after a failed write, the next one starts there.
    var gesichert = 0;
    // How many parts storage holds of this training, each one its samples in order: a part that
    // could not be written again still holds the samples it had, and they must not be given up.
    var teileGesichert = 0;
    // Storage refused the last samples: so it is said after a reload too, until new samples fit.
    var voll = false;
    var kopfGeschrieben = false;
    var verdraengt = false;

    function schreibe(name, wert) {
        try {
            ablage.setItem(name, wert);
            return true;
        } catch (fehler) {
            // Quota exceeded or storage switched off: the samples stay in the page.
            return false;
        }
    }

    function lies(name) {
        try {
            return JSON.parse(ablage.getItem(name) || 'null');
        } catch (fehler) {
            return null;
        }
    }

    // The head names only parts that are up to date, so that a reload never joins an outdated
    // part to a newer one and silently skips samples.
    function sichere(training) {
        if (kopfGeschrieben && !verdraengt) {
            var kopf = lies(SPEICHER);
            verdraengt = !!kopf && kopf.seite !== seite;
        }
        if (verdraengt) { return 'verdraengt'; }
        var teile = Math.ceil(training.zeilen.length / TEIL_ZEILEN);
        var aktuell = Math.floor(Math.min(gesichert, training.zeilen.length) / TEIL_ZEILEN);
        var neueZeilen = training.zeilen.length > gesichert;
        while (aktuell < teile) {
            var erste = aktuell * TEIL_ZEILEN;
            if (!schreibe(SPEICHER + '-' + aktuell,
                          JSON.stringify(training.zeilen.slice(erste, erste + TEIL_ZEILEN)))) {
                break;
            }
            aktuell++;
        }
        // The part that was refused keeps the older samples it held: the head names it still, as
        // the last part, so that a reload finds them.
        teileGesichert = Math.max(aktuell, Math.min(teileGesichert, aktuell + 1));
        var ganz = aktuell === teile;
        var geschrieben = schreibe(SPEICHER, JSON.stringify({
            version: 1, beginn: training.beginn, schluessel: training.schluessel,
            teile: teileGesichert, beendet: training.beendet, dateiZeilen: training.dateiZeilen,
            voll: !ganz || (voll && !neueZeilen), seite: seite }));
        kopfGeschrieben = kopfGeschrieben || geschrieben;
        if (geschrieben && ganz) {
            gesichert = training.zeilen.length;
            // Only samples that fit show that there is room again; writing again what was
            // stored does not.
            voll = voll && !neueZeilen;
        } else {
            voll = true;
        }
        return voll ? 'voll' : '';
    }

    // The training in storage, or null. Only whole parts in order, each but the last one full:
    // a sample must never be skipped unnoticed, and the parts written later must follow on.
    function lade() {
        var kopf = lies(SPEICHER);
        if (!kopf || kopf.version !== 1 || !Array.isArray(kopf.schluessel) ||
            typeof kopf.beginn !== 'number' || !isFinite(kopf.beginn)) {
            return null;
        }
        var training = leeresTraining();
        training.beginn = kopf.beginn;
        training.schluessel = kopf.schluessel.map(String);
        training.beendet = !!kopf.beendet;
        training.dateiZeilen = Math.max(0, Math.floor(+kopf.dateiZeilen) || 0);
        for (var i = 0; i < (+kopf.teile || 0); i++) {
            var teil = lies(SPEICHER + '-' + i);
            if (!Array.isArray(teil) || !teil.every(istZeile) || teil.length > TEIL_ZEILEN ||
                training.zeilen.length % TEIL_ZEILEN !== 0) {
                break;
            }
            Array.prototype.push.apply(training.zeilen, teil);
        }
        // Without a sample the columns come again in the order of the wire.
        if (training.zeilen.length === 0) { training.schluessel = []; }
        gesichert = training.zeilen.length;
        teileGesichert = Math.ceil(gesichert / TEIL_ZEILEN);
        voll = kopf.voll === true;
        return training;
    }

    // A new training begins: what is stored goes, and this page keeps storage from now on.
    function leere() {
        try {
            var namen = [];
            for (var i = 0; i < ablage.length; i++) { namen.push(ablage.key(i)); }
            namen.forEach(function (name) {
                if (name === SPEICHER || name.indexOf(SPEICHER + '-') === 0) { ablage.removeItem(name); }
            });
        } catch (fehler) {
            // Nothing stored, or storage is switched off.
        }
        gesichert = 0;
        teileGesichert = 0;
        voll = false;
        kopfGeschrieben = false;
        verdraengt = false;
    }

    return { sichere: sichere, lade: lade, leere: leere };
}
