'use strict';
// The history view's logic: the program's list read and checked, weeks (Monday first, ISO 8601)
// and months in the tablet's local time, the words and numbers it shows, and what it says when
// the list does not come. The tablet's clock is Berlin's, with its summer time.
process.env.TZ = 'Europe/Berlin';
const test = require('node:test');
const assert = require('node:assert');
const { loadScripts } = require('./load-scripts.cjs');

const page = loadScripts();
const plain = (value) => JSON.parse(JSON.stringify(value));

// A workout of the list as the program serves it; `start` in UTC.
function workout(start, more = {}) {
    const name = start.replace(/T/, '_').replace(/:/g, '-').replace(/\.\d+Z$/, '') + '.tcx';
    return Object.assign({ name, start, seconds: 1834.5, meters: 5210.3, kcal: 312, pulse: 128 }, more);
}

function list(workouts, current = null) {
    return JSON.stringify({ current, workouts });
}

// Only what a line says, for the tables below.
function said(rows) {
    return plain(rows).map((row) => row.art === 'training' ? row.datum + ' ' + row.uhrzeit
        : row.art + ' ' + row.titel + (row.zeitraum ? ': ' + row.zeitraum : '') + ' | ' + row.summe.anzahl);
}

test('ISO weeks of local days: Monday first, around New Year and the changes of summer time', () => {
    const cases = [
        // [instant (UTC), local day, year, week]
        ['2026-12-13T22:59:59Z', 'So 13.12.2026', 2026, 50],
        ['2026-12-13T23:00:00Z', 'Mo 14.12.2026', 2026, 51],
        ['2026-12-20T22:59:59Z', 'So 20.12.2026', 2026, 51],
        // 2026 begins on a Thursday: it has 53 weeks, and the last reaches into 2027.
        ['2026-12-31T12:00:00Z', 'Do 31.12.2026', 2026, 53],
        ['2027-01-03T12:00:00Z', 'So 03.01.2027', 2026, 53],
        ['2027-01-03T23:00:00Z', 'Mo 04.01.2027', 2027, 1],
        // And the other way round: a December day in the next year's first week.
        ['2025-12-29T06:00:00Z', 'Mo 29.12.2025', 2026, 1],
        ['2021-01-03T12:00:00Z', 'So 03.01.2021', 2020, 53],
        // Summer time begins on Sunday 29 March 2026: the hour after 23:00 is still Sunday.
        ['2026-03-29T21:30:00Z', 'So 29.03.2026', 2026, 13],
        ['2026-03-29T22:10:00Z', 'Mo 30.03.2026', 2026, 14],
        // It ends on Sunday 25 October 2026: 02:30 comes twice, both on Sunday.
        ['2026-10-25T00:30:00Z', 'So 25.10.2026', 2026, 43],
        ['2026-10-25T01:30:00Z', 'So 25.10.2026', 2026, 43],
        ['2026-10-25T23:30:00Z', 'Mo 26.10.2026', 2026, 44],
    ];
    for (const [instant, day, year, week] of cases) {
        const date = new Date(instant);
        const iso = page.isoWoche(date);
        assert.deepStrictEqual([page.datumText(date), iso.jahr, iso.woche], [day, year, week], instant);
        // The week's Monday is a Monday, at most six days before.
        const monday = page.tagDatum(iso.montag);
        assert.strictEqual(monday.getUTCDay(), 1, instant);
        assert.ok(page.tagNummer(date) - iso.montag <= 6, instant);
    }
});

test('newest first, grouped by month and by week, a week across a month and a year named in both', () => {
    const workouts = [
        workout('2026-12-28T06:00:00Z'), // Mo 28.12.2026 07:00, week 53
        workout('2027-01-02T09:00:00Z'), // Sa 02.01.2027 10:00, week 53
        workout('2026-12-31T17:00:00Z'), // Do 31.12.2026 18:00, week 53
        workout('2026-12-20T22:30:00Z'), // So 20.12.2026 23:30, week 51
        workout('2026-12-20T23:30:00Z'), // Mo 21.12.2026 00:30, week 52
    ];
    const shown = page.trainingsAnzeige(page.trainingsNachAntwort(page.neuerTrainingsStand(),
                                                                  { text: list(workouts) }, 0));
    assert.deepStrictEqual(said(shown.zeilen), [
        'monat Januar 2027 | 1 Training',
        'woche KW 53: 28.12.2026–03.01.2027 | 3 Trainings',
        'Sa 02.01.2027 10:00',
        'monat Dezember 2026 | 4 Trainings',
        'woche KW 53: 28.12.2026–03.01.2027 | 3 Trainings',
        'Do 31.12.2026 18:00',
        'Mo 28.12.2026 07:00',
        'woche KW 52: 21.12.–27.12.2026 | 1 Training',
        'Mo 21.12.2026 00:30',
        'woche KW 51: 14.12.–20.12.2026 | 1 Training',
        'So 20.12.2026 23:30',
    ]);
    assert.strictEqual(shown.hinweis, '');
    // The totals of the week across the year, and of the month that holds four workouts.
    const week = plain(shown.zeilen[1].summe);
    assert.deepStrictEqual(week, { anzahl: '3 Trainings', dauer: '01:31:43', strecke: '15,63 km',
                                   energie: '936 kcal' });
    assert.deepStrictEqual(plain(shown.zeilen[3].summe),
                           { anzahl: '4 Trainings', dauer: '02:02:18', strecke: '20,84 km',
                             energie: '1248 kcal' });
});

test('a workout in words: local start, duration as the live view, km, kcal, pulse or "–"', () => {
    const cases = [
        // [the list's entry, what its line says]
        [workout('2026-12-17T17:05:12.000Z'),
         ['Do 17.12.2026', '18:05', '00:30:34', '5,21 km', '312 kcal', '128 1/min']],
        [workout('2026-07-01T16:00:00.000Z', { pulse: 0, seconds: 90061, meters: 0, kcal: 0.4 }),
         ['Mi 01.07.2026', '18:00', '25:01:01', '0,00 km', '0 kcal', '–']],
        [workout('2026-07-01T16:00:00.000Z', { pulse: 127.5, meters: 42195 }),
         ['Mi 01.07.2026', '18:00', '00:30:34', '42,20 km', '312 kcal', '128 1/min']],
        // A value the list lacks or cannot mean is no number.
        [workout('2026-07-01T16:00:00.000Z', { seconds: -1, meters: 'x', kcal: null, pulse: -5 }),
         ['Mi 01.07.2026', '18:00', '–', '–', '–', '–']],
    ];
    for (const [entry, expected] of cases) {
        const row = plain(page.trainingsZeilen(page.leseTrainingsListe(list([entry])).trainings)[2]);
        assert.deepStrictEqual([row.datum, row.uhrzeit, row.dauer, row.strecke, row.energie, row.puls],
                               expected, entry.start);
        assert.strictEqual(row.adresse, '/Trainings/' + entry.name);
        assert.strictEqual(row.name, entry.name);
    }
});

test('the list read: sorted newest first, entries that cannot be shown left out', () => {
    const read = page.leseTrainingsListe(JSON.stringify({
        current: { start: '2026-12-18T08:00:00.000Z', seconds: 61, meters: 200, kcal: 9, pulse: 0 },
        workouts: [
            workout('2026-12-16T17:00:00.000Z'),
            workout('2026-12-17T17:00:00.000Z'),
            workout('2026-12-15T17:00:00.000Z', { name: '../../etc/passwd.tcx' }),
            workout('2026-12-15T17:00:00.000Z', { name: 'a\\b.tcx' }),
            workout('2026-12-15T17:00:00.000Z', { name: 'liste.json' }),
            workout('gestern'),
            null, 7, 'x',
            workout('2026-12-14T17:00:00.000Z', { name: '2026-12-14_18-00-00-2.tcx' }),
        ],
    }));
    assert.deepStrictEqual(plain(read.trainings).map((w) => w.name),
                           ['2026-12-17_17-00-00.tcx', '2026-12-16_17-00-00.tcx', '2026-12-14_18-00-00-2.tcx']);
    assert.strictEqual(read.aktuell.sekunden, 61);
    const shown = page.trainingsAnzeige({ liste: read, fehler: '', status: 0, geholt: 0, beantwortet: true });
    assert.deepStrictEqual([shown.aktuell.art, shown.aktuell.datum, shown.aktuell.uhrzeit, shown.aktuell.dauer,
                            shown.aktuell.puls, shown.aktuell.adresse],
                           ['aktuell', 'Fr 18.12.2026', '09:00', '00:01:01', '–', '']);
    // Not the list: no list at all.
    for (const text of ['', 'null', '{}', '{"workouts":{}}', '<html>', '[]']) {
        assert.strictEqual(page.leseTrainingsListe(text), null, text);
    }
});

test('what the view says: loading, empty, only with a device, errors, a lost connection', () => {
    const BERLIN_10_15 = Date.parse('2026-12-18T09:15:00Z');
    const one = { text: list([workout('2026-12-17T17:05:12.000Z')]) };
    const cases = [
        // [answers in turn, the note, lines shown]
        [[], 'Die Trainings werden geladen …', 0],
        [[{ text: list([]) }], 'Noch keine Trainings gespeichert.', 0],
        [[{ text: list([], { start: '2026-12-18T08:00:00Z', seconds: 5, meters: 1, kcal: 0, pulse: 0 }) }],
         '', 0],
        [[{ status: 404 }], page.NUR_MIT_GERAET, 0],
        [[{ fehler: true }], page.NUR_MIT_GERAET, 0],
        [[one], '', 3],
        // A list that came stays while the server cannot be reached, with the time it is from.
        [[one, { fehler: true }], 'Keine Verbindung zum Server: Die Liste ist von 10:15 Uhr.', 3],
        [[one, { fehler: true }, one], '', 3],
        // The program restarted without a device: it keeps no workouts now.
        [[one, { status: 404 }], page.NUR_MIT_GERAET, 0],
        [[one, { status: 500 }],
         'Die Trainings können nicht gelesen werden: Der Server antwortet mit dem HTTP-Status 500.', 3],
        [[{ text: '<html>Not Found</html>' }], 'Die Liste der Trainings ist unlesbar.', 0],
    ];
    for (const [answers, note, lines] of cases) {
        let state = page.neuerTrainingsStand();
        for (const answer of answers) { state = page.trainingsNachAntwort(state, answer, BERLIN_10_15); }
        const shown = page.trainingsAnzeige(state);
        assert.strictEqual(shown.hinweis, note, JSON.stringify(answers));
        assert.strictEqual(shown.zeilen.length, lines, JSON.stringify(answers));
    }
    assert.strictEqual(page.NUR_MIT_GERAET,
                       'Trainings werden nur mit angeschlossenem Gerät auf diesem Rechner gespeichert.');
});

test('a file name goes into the link encoded, never as a path', () => {
    const linked = [
        ['2026-12-17_18-05-12.tcx', '/Trainings/2026-12-17_18-05-12.tcx'],
        ['2026-12-17_18-05-12-2.tcx', '/Trainings/2026-12-17_18-05-12-2.tcx'],
        ['2026-12-17_18-05-12 (2).tcx', '/Trainings/2026-12-17_18-05-12%20(2).tcx'],
        ['Lauf & R\u00e4der.tcx', '/Trainings/Lauf%20%26%20R%C3%A4der.tcx'],
    ];
    for (const [name, address] of linked) {
        const row = plain(page.trainingsZeilen(page.leseTrainingsListe(
            list([workout('2026-12-17T17:05:12.000Z', { name })])).trainings)[2]);
        assert.deepStrictEqual([row.adresse, row.name], [address, name]);
    }
    for (const name of ['../x.tcx', 'a/b.tcx', 'a\\b.tcx', '.hidden.tcx', '..tcx', '%2e%2e.tcx',
                        'x.tcx?y', 'x#.tcx', 'x.TCX', 'liste.json', 'a\u0000.tcx', 'a\nb.tcx', '.tcx',
                        'x'.repeat(101) + '.tcx']) {
        assert.strictEqual(page.leseTrainingsListe(list([workout('2026-12-17T17:05:12Z', { name })]))
            .trainings.length, 0, JSON.stringify(name));
    }
});
