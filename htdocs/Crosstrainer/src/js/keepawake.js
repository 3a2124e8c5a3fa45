'use strict';

// A tablet reaches this page over plain http, where browsers offer no Wake Lock API. There a
// muted, looping video keeps the screen on; a browser starts it only from a tap, and pauses
// it while the page is hidden.
var wachvideo = element('wachvideo');
var bildschirmSperre = null;
var sperreAngefragt = false;
var getippt = false;
var videoSpielt = false;

function zeigeWach() {
    var an = !!bildschirmSperre || (videoSpielt && !wachvideo.paused);
    element('wach').setAttribute('data-zustand', an ? 'an' : 'aus');
    element('wach-text').textContent = an ? 'Bildschirm bleibt an'
                                          : 'Tippen, damit der Bildschirm anbleibt';
}

function fordereSperreAn() {
    if (!window.isSecureContext || !navigator.wakeLock || bildschirmSperre || sperreAngefragt) {
        return;
    }
    sperreAngefragt = true;
    navigator.wakeLock.request('screen').then(function (sperre) {
        sperreAngefragt = false;
        bildschirmSperre = sperre;
        // Released with the page hidden, or by the browser while shown (on a low battery): then
        // the video takes over, if a tap has allowed it.
        sperre.addEventListener('release', function () {
            bildschirmSperre = null;
            starteVideo();
            zeigeWach();
        });
        zeigeWach();
    }, function () {
        sperreAngefragt = false;
        starteVideo();
    });
}

function starteVideo() {
    if (!getippt || bildschirmSperre || document.visibilityState !== 'visible') { return; }
    wachvideo.muted = true;
    var ergebnis = wachvideo.play();
    if (ergebnis && typeof ergebnis.then === 'function') {
        ergebnis.then(zeigeWach, zeigeWach);
    }
}

function haltWach() {
    if (document.visibilityState !== 'visible') { return; }
    fordereSperreAn();
    starteVideo();
}

function getipptWorden() {
    getippt = true;
    haltWach();
}

wachvideo.muted = true;
wachvideo.addEventListener('playing', function () { videoSpielt = true; zeigeWach(); });
['pause', 'ended', 'emptied', 'error'].forEach(function (art) {
    wachvideo.addEventListener(art, function () { videoSpielt = false; zeigeWach(); });
});
// Events that count as a user's gesture for starting media, in every engine.
['click', 'touchend', 'keydown'].forEach(function (art) {
    document.addEventListener(art, getipptWorden, true);
});
document.addEventListener('visibilitychange', haltWach);
