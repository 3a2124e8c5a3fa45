#include "app/TWindowPlacement.h"

#include <algorithm>

namespace {

// The start of a stretch of `length` from `designed` moved the least into [first, first + room),
// or `first` when it does not fit.
int Clamped(int designed, int length, int first, int room) {
    return std::max(first, std::min(designed, first + room - length));
}

} // namespace

QPoint PlaceOnScreen(const QRect& designed, const QRect& available) {
    if (available.contains(designed)) {
        return designed.topLeft();
    }
    return {Clamped(designed.left(), designed.width(), available.left(), available.width()),
            Clamped(designed.top(), designed.height(), available.top(), available.height())};
}
