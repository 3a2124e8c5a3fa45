#pragma once

#include <QPoint>
#include <QRect>

// Where a window's frame goes on a screen: at `designed`, the frame's rectangle as designed,
// whenever the whole frame fits on `available`, the screen's area free of panels; otherwise moved
// the least that brings it wholly onto that area. A frame larger than the area keeps its top
// left corner, and so its title bar, on it. Returns the frame's top left corner.
QPoint PlaceOnScreen(const QRect& designed, const QRect& available);
