#pragma once

#include <QFont>

// The window was designed in "MS Sans Serif". Liberation Sans has the closest metrics on Linux;
// without it the platform's sans-serif font stands in. Sizes are in pixels, as designed.
QFont DesignFont(int pixelSize, bool bold = false);
