'use strict';

function zweistellig(zahl) { return (zahl < 10 ? '0' : '') + zahl; }

// training-2026-12-16-1545.csv: the local start of the session.
function dateiname(endung) {
    var d = new Date(sitzung.beginn || Date.now());
    return 'training-' + d.getFullYear() + '-' + zweistellig(d.getMonth() + 1) + '-' +
        zweistellig(d.getDate()) + '-' + zweistellig(d.getHours()) + zweistellig(d.getMinutes()) +
        '.' + endung;
}

function csvFeld(wert) {
    if (wert === null || wert === undefined) { return ''; }
    var text = String(wert);
    return /[;"\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
}

// The training data as it came: the wire's keys as the header, then one row per sample.
function alsCsv() {
    var zeilen = [sitzung.schluessel.map(csvFeld).join(';')];
    for (var i = 0; i < sitzung.zeilen.length; i++) {
        var felder = [];
        for (var k = 0; k < sitzung.schluessel.length; k++) { felder.push(csvFeld(sitzung.zeilen[i][k + 1])); }
        zeilen.push(felder.join(';'));
    }
    return zeilen.join('\r\n') + '\r\n';
}

function isoZeit(ms) { return new Date(ms).toISOString().replace(/\.\d+Z$/, 'Z'); }

function herzfrequenz(name, wert, einzug) {
    var bpm = Math.round(wert);
    if (!(bpm >= 1 && bpm <= 255)) { return []; }
    return [einzug + '<' + name + '><Value>' + bpm + '</Value></' + name + '>'];
}

// Training Center Database v2, which the common training platforms import. The training
// data carries no units: "Strecke" is taken as kilometres, "Energie" as kilocalories.
function alsTcx(a) {
    var start = isoZeit(a.punkte[0].zeit);
    var x = ['<?xml version="1.0" encoding="UTF-8"?>',
        '<TrainingCenterDatabase xmlns="http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2">',
        ' <Activities>',
        '  <Activity Sport="Other">',
        '   <Id>' + start + '</Id>',
        '   <Lap StartTime="' + start + '">',
        '    <TotalTimeSeconds>' + Math.round(a.dauer) + '</TotalTimeSeconds>',
        '    <DistanceMeters>' + (a.strecke * 1000).toFixed(1) + '</DistanceMeters>',
        '    <Calories>' + Math.min(65535, Math.round(a.energie)) + '</Calories>'];
    if (a.pulsAnzahl) {
        x = x.concat(herzfrequenz('AverageHeartRateBpm', a.pulsSumme / a.pulsAnzahl, '    '),
                     herzfrequenz('MaximumHeartRateBpm', a.pulsHoechst, '    '));
    }
    x.push('    <Intensity>Active</Intensity>', '    <TriggerMethod>Manual</TriggerMethod>',
           '    <Track>');
    for (var i = 0; i < a.punkte.length; i++) {
        var p = a.punkte[i];
        x.push('     <Trackpoint><Time>' + isoZeit(p.zeit) + '</Time><DistanceMeters>' +
               (p.strecke * 1000).toFixed(1) + '</DistanceMeters>' +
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

function speichereCsv() {
    speichereDatei(dateiname('csv'), alsCsv(), 'text/csv;charset=utf-8');
}

function speichereTcx() {
    speichereDatei(dateiname('tcx'), alsTcx(auswerten()), 'application/vnd.garmin.tcx+xml');
}
