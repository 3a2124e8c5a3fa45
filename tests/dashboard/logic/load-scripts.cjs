'use strict';
// Loads the dashboard's classic scripts as the page does: one after the other into one global
// scope, here a fresh V8 context per call, so that every test starts from a page of its own.
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const SOURCES = process.env.QUORVANE_DASHBOARD_SOURCES ||
    path.join(__dirname, '..', '..', '..', 'htdocs', 'Crosstrainer', 'src');
// The scripts that need no page to load: what they define can be tested without a browser, all
// but draw.js's drawing itself.
const PURE = ['answer.js', 'chart.js', 'workout.js', 'connection.js', 'history.js', 'storage.js',
              'files.js', 'draw.js'];

function loadScripts(names = PURE) {
    const context = vm.createContext({});
    for (const name of names) {
        const file = path.join(SOURCES, 'js', name);
        vm.runInContext(fs.readFileSync(file, 'utf8'), context, { filename: file });
    }
    return context;
}

module.exports = { loadScripts, SOURCES };
