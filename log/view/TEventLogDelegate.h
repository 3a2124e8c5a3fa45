#pragma once

#include <QStyledItemDelegate>

class QPainter;
class QPalette;
class QRect;
class QString;

// Draws one event log line into `rect` with the painter's font: the list colours of `palette`
// (its current colour group), or its selection colours when `selected`; an error line
// (severity 255) is yellow on red, selected or not. The whole rectangle is filled, the text
// starts 2 pixels in from the left at the top, in one run, and is cut off at the right edge.
void ListBox1DrawItem(QPainter& painter, const QRect& rect, const QString& text, int severity,
                      bool selected, const QPalette& palette);

// Paints event log rows with ListBox1DrawItem, every row 16 pixels high. UI thread only.
class TEventLogDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int ItemHeight = 16;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
