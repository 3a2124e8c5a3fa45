/*
 * Paints the frame from the outside in and reserves contents margins of the same width, so that a
 * layout inside stays clear of it.
 */
#include "app/TPanel.h"

#include <QPainter>

namespace {

// One bevel along the edge of `rect`, one pixel wide; the top-right and bottom-left corners
// belong to the bottom-right side.
void DrawBevel(QPainter& painter, const QRect& rect, const QColor& topLeft,
               const QColor& bottomRight) {
    // For a panel of 449 by 65 the right edge is column 448 and the bottom edge row 64. These two
    // lines stop at column 447 and row 63, which leaves both shared corners to the second colour.
    painter.setPen(topLeft);
    painter.drawLine(rect.left(), rect.bottom() - 1, rect.left(), rect.top());
    painter.drawLine(rect.left(), rect.top(), rect.right() - 1, rect.top());
    painter.setPen(bottomRight);
    painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
}

} // namespace

TPanel::TPanel(TBevel inner, TBevel outer, QWidget* parent)
    : QFrame(parent), FInner(inner), FOuter(outer) {
    // Two bevels give a margin of 2, one gives 1, none gives 0. Children placed by setGeometry are
    // not moved by it.
    const int width = (inner != TBevel::None ? 1 : 0) + (outer != TBevel::None ? 1 : 0);
    setContentsMargins(width, width, width, width);
}

void TPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    QRect edge = rect();
    for (const TBevel bevel : {FOuter, FInner}) {
        if (bevel == TBevel::None) {
            continue;
        }
        const bool raised = bevel == TBevel::Raised;
        DrawBevel(painter, edge, raised ? light : shadow, raised ? shadow : light);
        // Only a drawn bevel moves the edge inwards, so without an outer bevel the inner one lies
        // on the panel's very edge.
        edge.adjust(1, 1, -1, -1);
    }
}
