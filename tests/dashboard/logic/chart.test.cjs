'use strict';
// The chart of a long workout stays light: thinned evenly, first and latest point kept.
const test = require('node:test');
const assert = require('node:assert');
const { loadScripts } = require('./load-scripts.cjs');

const page = loadScripts();

test('points thin out evenly and keep the first and the latest', () => {
    for (const seconds of [1, 1200, 1201, 3 * 3600]) {
        let chart = page.neuerVerlauf();
        for (let t = 0; t < seconds; t++) { chart = page.mitPunkt(chart, { t, s: t / 100, e: t / 30 }); }
        const times = chart.punkte.map((p) => p.t);
        assert.ok(times.length <= page.MAX_PUNKTE, String(seconds));
        assert.strictEqual(times[0], 0);
        assert.strictEqual(times[times.length - 1], seconds - 1);
        const gaps = new Set(times.slice(1, -1).map((t, i) => t - times[i]));
        assert.ok(gaps.size <= 1, seconds + ': ' + [...gaps]);
    }
});

test('what the chart shows: both curves to scale, the time span, the decimal separator', () => {
    let chart = page.neuerVerlauf();
    chart = page.mitPunkt(chart, { t: 0, s: 0, e: 0 });
    chart = page.mitPunkt(chart, { t: 90, s: 1.5, e: 4.8 });
    const shown = page.diagramm(chart, ',');
    assert.strictEqual(shown.achseStrecke, '2 km');
    assert.strictEqual(shown.achseEnergie, '5 kcal');
    assert.strictEqual(shown.von + '–' + shown.bis, '0:00–1:30');
    assert.strictEqual(shown.strecke, 'M0.0 396.0 L1000.0 103.5 L1000 400 L0 400 Z');
    assert.strictEqual(page.diagramm(page.mitPunkt(page.neuerVerlauf(), { t: 0, s: 0.25, e: 0 }), ',')
        .achseStrecke, '0,25 km');
    assert.strictEqual(page.diagramm(page.neuerVerlauf(), ',').strecke, '');
});
