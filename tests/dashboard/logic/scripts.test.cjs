'use strict';
// The page's classic scripts share one global scope: a name declared in two of them would
// silently replace the other, and a script page.html does not include would never run.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { SOURCES } = require('./load-scripts.cjs');

const page = fs.readFileSync(path.join(SOURCES, 'page.html'), 'utf8');
const included = [...page.matchAll(/<!--#include js\/([^ >]+)-->/g)].map((m) => m[1]);

test('page.html includes every script once', () => {
    const scripts = fs.readdirSync(path.join(SOURCES, 'js')).filter((name) => name.endsWith('.js'));
    assert.deepStrictEqual([...included].sort(), scripts.sort());
});

test('no top-level name is declared by two scripts', () => {
    const seen = new Map();
    for (const name of included) {
        const text = fs.readFileSync(path.join(SOURCES, 'js', name), 'utf8');
        for (const match of text.matchAll(/^(?:function|var|let|const|class)\s+([A-Za-z_$][\w$]*)/gm)) {
            assert.ok(!seen.has(match[1]), match[1] + ' in ' + name + ' and in ' + seen.get(match[1]));
            seen.set(match[1], name);
        }
    }
});
