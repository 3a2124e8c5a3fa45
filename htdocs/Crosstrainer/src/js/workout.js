'use strict';

// Whether values have come since the page loaded, and the decimal separator they use.
var hatteDaten = false;
var dezimalzeichen = ',';

// The summary and the files count from the first sample of the session, not from the
// program's start. A distance or energy that falls back means a new program run, which counts
// again from zero. The training time alone falling back does not: it shows the hours modulo
// 24, so after a whole day of the program's run it starts again from 00:00:00.
function auswerten() {
    var a = { dauer: 0, strecke: 0, energie: 0, tempoSumme: 0, tempoAnzahl: 0,
              pulsSumme: 0, pulsAnzahl: 0, pulsHoechst: 0, punkte: [] };
    var vorher = null;
    for (var i = 0; i < sitzung.zeilen.length; i++) {
        var werte = alsWerte(sitzung.zeilen[i]);
        var jetzt = { t: sekunden(werte.Trainingzeit), s: zahl(werte.Strecke), e: zahl(werte.Energie) };
        if (vorher) {
            var zurueck = jetzt.t < vorher.t;
            var neustart = jetzt.s < vorher.s || jetzt.e < vorher.e ||
                (zurueck && !(jetzt.s >= vorher.s));
            a.dauer += zuwachs(zurueck && !neustart ? jetzt.t + 86400 : jetzt.t, vorher.t, neustart);
            a.strecke += zuwachs(jetzt.s, vorher.s, neustart);
            a.energie += zuwachs(jetzt.e, vorher.e, neustart);
        }
        vorher = {
            t: isNaN(jetzt.t) && vorher ? vorher.t : jetzt.t,
            s: isNaN(jetzt.s) && vorher ? vorher.s : jetzt.s,
            e: isNaN(jetzt.e) && vorher ? vorher.e : jetzt.e };
        var tempo = zahl(werte.Tempo);
        if (!isNaN(tempo)) { a.tempoSumme += tempo; a.tempoAnzahl++; }
        var puls = zahl(werte.Puls);
        if (puls > 0) {
            a.pulsSumme += puls;
            a.pulsAnzahl++;
            a.pulsHoechst = Math.max(a.pulsHoechst, puls);
        }
        a.punkte.push({ zeit: sitzung.beginn + sitzung.zeilen[i][0], strecke: a.strecke,
                        puls: puls > 0 ? puls : NaN });
    }
    return a;
}

function zuwachs(neu, alt, neustart) {
    if (isNaN(neu)) { return 0; }
    if (neustart || isNaN(alt)) { return neustart ? neu : 0; }
    return Math.max(0, neu - alt);
}


function beendeTraining() {
    sitzung.beendet = true;
    sichereSitzung();
    zeigeZusammenfassung();
}

// A tap on "Training beenden" by mistake must not end the workout: the same training goes
// on, in storage too, and only the samples fetched while the summary was open are missing.
function zurueckZumTraining() {
    sitzung.beendet = false;
    sichereSitzung();
    element('zusammenfassung').hidden = true;
    element('beenden').focus();
}

function neuesTraining() {
    loescheSpeicher();
    sitzung = neueSitzung();
    gesichert = 0;
    speicherFehler = false;
    kopfGeschrieben = false;
    verdraengt = false;
    verlauf = [];
    abstand = 1;
    zeichneVerlauf();
    element('zusammenfassung').hidden = true;
    element('beenden').focus();
}
