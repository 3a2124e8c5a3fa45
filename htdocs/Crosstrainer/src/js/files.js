'use strict';

// The training as files: CSV with the samples as they came, and Training Center Database v2,
// which the common training platforms import.

function zweistellig(zahl) { return (zahl < 10 ? '0' : '') + zahl; }

// training-2026-12-16-1545.csv: the local start of the training.
function dateiname(training, endung, jetzt) {
    var d = new Date(training.beginn || jetzt);
    return 'training-' + d.getFullYear() + '-' + zweistellig(d.getMonth() + 1) + '-' +
        zweistellig(d.getDate()) + '-' + zweistellig(d.getHours()) + zweistellig(d.getMinutes()) +
        '.' + endung;
}

// A spreadsheet takes a field that begins with one of these for a formula and runs it: a status
// text from the device or from any server the page reads must never do that.
var CSV_FORMEL = /^[=+\-@\t\r]/;
// A number as the wire writes it, negative ones too: a spreadsheet reads it as the number it is.
var CSV_ZAHL = /^-?\d+(?:[.,]\d+)?$/;

function csvFeld(wert) {
    if (wert === null || wert === undefined) { return ''; }
    // Only printable text: storage may hold what an older page or another program put there.
    var text = druckbar(wert);
    // Quoted, with a single quote in front: spreadsheets show it as text, as it came.
    if (CSV_FORMEL.test(text) && !CSV_ZAHL.test(text)) { return '"\'' + text.replace(/"/g, '""') + '"'; }
    return /[;"]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
}

// The training data as it came: the wire's keys as the header, then one row per sample.
function alsCsv(training) {
    var zeilen = [training.schluessel.map(csvFeld).join(';')];
    for (var i = 0; i < training.zeilen.length; i++) {
        var felder = [];
        for (var k = 0; k < training.schluessel.length; k++) { felder.push(csvFeld(training.zeilen[i][k + 1])); }
        zeilen.push(felder.join(';'));
    }
    return zeilen.join('\r\n') + '\r\n';
}

function isoZeit(sekunde) { return new Date(sekunde * 1000).toISOString().replace(/\.\d+Z$/, 'Z'); }

function herzfrequenz(name, wert, einzug) {
    var bpm = Math.round(wert);
    if (!(bpm >= 1 && bpm <= 255)) { return []; }
    return [einzug + '<' + name + '><Value>' + bpm + '</Value></' + name + '>'];
}

function meter(km) { return (km * 1000).toFixed(1); }

// One lap with one track point per second that had a sample counted (readers drop points that
// repeat a second). The training data carries no units: "Strecke" is taken as kilometres,
// "Energie" as kilocalories. Every number here comes from workout.js, finite and in range.
function alsTcx(a) {
    var start = isoZeit(a.punkte[0].sekunde);
    var x = ['<?xml version="1.0" encoding="UTF-8"?>',
        '<TrainingCenterDatabase xmlns="http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2">',
        ' <Activities>',
        '  <Activity Sport="Other">',
        '   <Id>' + start + '</Id>',
        '   <Lap StartTime="' + start + '">',
        // Whole seconds gone by, as the summary and the tile show the duration.
        '    <TotalTimeSeconds>' + Math.floor(a.dauer) + '</TotalTimeSeconds>',
        '    <DistanceMeters>' + meter(a.strecke) + '</DistanceMeters>',
        '    <Calories>' + Math.min(65535, Math.round(a.energie)) + '</Calories>'];
    if (a.pulsAnzahl) {
        x = x.concat(herzfrequenz('AverageHeartRateBpm', a.pulsSumme / a.pulsAnzahl, '    '),
                     herzfrequenz('MaximumHeartRateBpm', a.pulsHoechst, '    '));
    }
    x.push('    <Intensity>Active</Intensity>', '    <TriggerMethod>Manual</TriggerMethod>',
           '    <Track>');
    for (var i = 0; i < a.punkte.length; i++) {
        var p = a.punkte[i];
        x.push('     <Trackpoint><Time>' + isoZeit(p.sekunde) + '</Time><DistanceMeters>' +
               meter(p.strecke) + '</DistanceMeters>' +
               herzfrequenz('HeartRateBpm', p.puls, '').join('') + '</Trackpoint>');
    }
    x.push('    </Track>', '   </Lap>', '  </Activity>', ' </Activities>',
           '</TrainingCenterDatabase>');
    return x.join('\n') + '\n';
}

function speichereDatei(name, text, art) {
    var adresse = URL.createObjectURL(new Blob([text], { type: art }));
    var verweis = document.createElement('a');
    verweis.href = adresse;
    verweis.download = name;
    verweis.hidden = true;
    document.body.appendChild(verweis);
    verweis.click();
    document.body.removeChild(verweis);
    // The browser reads the blob after this task; give it ample time before letting go.
    setTimeout(function () { URL.revokeObjectURL(adresse); }, 60000);
}
