'use strict';

// A tablet reaches this page over plain http, where browsers offer no Wake Lock API. There a
// muted, looping video keeps the screen on. Browsers let a muted video play without a tap, so
// the page starts it at once, also after a reload; only a browser that refuses makes it ask for
// a tap. Browsers pause the video while the page is hidden: it starts again when shown.
var wachvideo = element('wachvideo');
// The keep-awake's own state, kept here and changed by nothing else (it has nothing to do with
// the workout): the wake lock held and whether one is asked for; whether the browser has been
// asked to play the video and has not answered yet; whether the video plays.
var wachStand = { sperre: null, sperreAngefragt: false, frageLaeuft: false, videoSpielt: false };

function zeigeWach() {
    var an = !!wachStand.sperre || (wachStand.videoSpielt && !wachvideo.paused);
    element('wach').setAttribute('data-zustand', an ? 'an' : wachStand.frageLaeuft ? 'frage' : 'aus');
    element('wach-text').textContent = an ? 'Bildschirm bleibt an'
                                          : 'Tippen, damit der Bildschirm anbleibt';
}

function fordereSperreAn() {
    if (!window.isSecureContext || !navigator.wakeLock || wachStand.sperre ||
        wachStand.sperreAngefragt) {
        return;
    }
    wachStand.sperreAngefragt = true;
    navigator.wakeLock.request('screen').then(function (sperre) {
        wachStand.sperreAngefragt = false;
        wachStand.sperre = sperre;
        // Released with the page hidden, or by the browser while shown (on a low battery): then
        // the video takes over.
        sperre.addEventListener('release', function () {
            wachStand.sperre = null;
            starteVideo();
            zeigeWach();
        });
        zeigeWach();
    }, function () {
        wachStand.sperreAngefragt = false;
        starteVideo();
    });
}

// Playing, or refused until a tap: the note now tells which.
function videoBeantwortet() {
    wachStand.frageLaeuft = false;
    zeigeWach();
}

function starteVideo() {
    if (wachStand.sperre || document.visibilityState !== 'visible' ||
        (wachStand.videoSpielt && !wachvideo.paused)) {
        return;
    }
    wachvideo.muted = true;
    var ergebnis = null;
    try {
        ergebnis = wachvideo.play();
    } catch (fehler) {
        // Refused at once.
    }
    // An older browser that gives no answer: the note asks for a tap until the video plays.
    if (ergebnis && typeof ergebnis.then === 'function') {
        wachStand.frageLaeuft = true;
        ergebnis.then(videoBeantwortet, videoBeantwortet);
    }
    zeigeWach();
}

function haltWach() {
    if (document.visibilityState !== 'visible') { return; }
    fordereSperreAn();
    starteVideo();
}

wachvideo.muted = true;
wachvideo.addEventListener('playing', function () { wachStand.videoSpielt = true; zeigeWach(); });
['pause', 'ended', 'emptied', 'error'].forEach(function (art) {
    wachvideo.addEventListener(art, function () { wachStand.videoSpielt = false; zeigeWach(); });
});
// Events that count as a user's gesture for starting media, in every engine.
['click', 'touchend', 'keydown'].forEach(function (art) {
    document.addEventListener(art, haltWach, true);
});
document.addEventListener('visibilitychange', haltWach);
