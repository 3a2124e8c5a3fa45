#pragma once

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

// Reading X properties of the test's own windows, as window managers and task bars read them.
// For tests that run on the xcb platform.

inline xcb_connection_t* XcbConnection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

inline xcb_atom_t XcbAtom(const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(XcbConnection(), 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(XcbConnection(), cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

using TXcbPropertyReply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

// The property `name` of `window`, at most `longs` 32-bit units of it; null when it is missing.
inline TXcbPropertyReply XcbProperty(xcb_window_t window, const char* name, std::uint32_t longs) {
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        XcbConnection(), 0, window, XcbAtom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, longs);
    return {xcb_get_property_reply(XcbConnection(), cookie, nullptr), &std::free};
}
