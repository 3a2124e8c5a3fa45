'use strict';
// How both browser checks start Debian's headless Chromium and Firefox ESR: on loopback only, with
// `host` mapped to 127.0.0.1 by the browser alone, so that the page is not a secure context, as
// on a tablet. `firefoxPrefs` adds to Firefox's preferences, such as where downloads go.

function browserSettings(host, firefoxPrefs = {}) {
    return {
        chromium: {
            browser: 'chrome',
            executablePath: process.env.QUORVANE_CHROMIUM || '/usr/bin/chromium',
            // As root Chromium has no sandbox of its own; and it must not reach out: this
            // machine's network is closed, and only the loopback server matters here. No https
            // attempt first for the host name: there is nothing but plain http.
            args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                   '--disable-background-networking', '--disable-component-update',
                   '--disable-sync', '--host-resolver-rules=MAP ' + host + ' 127.0.0.1',
                   '--disable-features=HttpsUpgrades'],
        },
        firefox: {
            browser: 'firefox',
            executablePath: process.env.QUORVANE_FIREFOX || '/usr/bin/firefox-esr',
            args: [],
            extraPrefsFirefox: {
                'network.dns.localDomains': host,
                'dom.security.https_first': false,
                ...firefoxPrefs,
            },
        },
    };
}

module.exports = { browserSettings };
