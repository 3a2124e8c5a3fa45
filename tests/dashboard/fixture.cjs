'use strict';
// What the browser checks of the look and of the workout history share: a small server on
// loopback that stands in for the program, and the record of failed checks.
//
// A subclass of LoopbackServer answers each request in `answer(socket, head)`, once its head has
// come whole; it keeps whatever it counts or serves itself.

const net = require('net');

class LoopbackServer {
    constructor() {
        this.sockets = new Set();
        this.server = null;
    }

    // Resolves to the port; 0 takes a free one.
    listen(port = 0) {
        this.server = net.createServer((socket) => {
            this.sockets.add(socket);
            socket.on('close', () => this.sockets.delete(socket));
            socket.on('error', () => {});
            let head = '';
            socket.on('data', (chunk) => {
                head += chunk.toString('latin1');
                if (head.includes('\r\n\r\n')) { this.answer(socket, head); head = ''; }
            });
        });
        return new Promise((resolve, reject) => {
            this.server.once('error', reject);
            this.server.listen(port, '127.0.0.1', () => resolve(this.server.address().port));
        });
    }

    // As the program's Stop: nothing listens, and what was open is cut.
    stop() {
        const closed = new Promise((resolve) => this.server.close(resolve));
        for (const socket of this.sockets) { socket.destroy(); }
        return closed;
    }
}

// `failures` gathers what `check` found wrong; `waitUntil` waits for a predicate in the page and
// throws, naming what it waited for, once `stepTimeoutMs` have passed.
function checkRecord(stepTimeoutMs) {
    const failures = [];
    function check(condition, what, seen) {
        if (!condition) { failures.push(what + (seen === undefined ? '' : ': ' + JSON.stringify(seen))); }
    }
    async function waitUntil(page, description, predicate, argument) {
        try {
            await page.waitForFunction(predicate, { timeout: stepTimeoutMs, polling: 100 }, argument);
        } catch (error) {
            throw new Error('waiting for ' + description + ': ' + (error.message || error));
        }
    }
    return { failures, check, waitUntil };
}

module.exports = { LoopbackServer, checkRecord };
