#include "log/view/TEventLogDelegate.h"

#include "log/view/TEventLogListModel.h"

#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QStyle>

namespace {

constexpr int ErrorSeverity = 255;
constexpr int TextIndent = 2;

struct TLineColours {
    QColor Background;
    QColor Foreground;
};

// Every line starts from the list's own colours; nothing carries over from the line before.
TLineColours LineColoursOf(int severity, bool selected, const QPalette& palette) {
    if (severity == ErrorSeverity) {
        return {QColor(255, 0, 0), QColor(255, 255, 0)};
    }
    if (selected) {
        return {palette.color(QPalette::Highlight), palette.color(QPalette::HighlightedText)};
    }
    return {palette.color(QPalette::Base), palette.color(QPalette::Text)};
}

QPalette::ColorGroup ColorGroupOf(const QStyleOptionViewItem& option) {
    if (!(option.state & QStyle::State_Enabled)) {
        return QPalette::Disabled;
    }
    return (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
}

// A dotted outline in the line's text colour. Some styles tint the whole row inside their focus
// rectangle, which would take an error line off its pure yellow on red.
void DrawFocusRect(QPainter& painter, const QRect& rect, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, 1, Qt::DotLine));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

} // namespace

void ListBox1DrawItem(QPainter& painter, const QRect& rect, const QString& text, int severity,
                      bool selected, const QPalette& palette) {
    const TLineColours colours = LineColoursOf(severity, selected, palette);
    painter.save();
    painter.fillRect(rect, colours.Background);
    painter.setPen(colours.Foreground);
    painter.setBackground(colours.Background);
    painter.setClipRect(rect, Qt::IntersectClip);
    // Without Qt::TextDontClip the text is cut at the rectangle's edge; there is no elision and,
    // with a single line, no wrapping.
    const QRect textRect(rect.left() + TextIndent, rect.top(), rect.width() - TextIndent,
                         rect.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter.restore();
}

void TEventLogDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QPalette palette = option.palette;
    palette.setCurrentColorGroup(ColorGroupOf(option));
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const int severity = index.data(TEventLogListModel::SeverityRole).toInt();

    painter->save();
    painter->setFont(option.font);
    ListBox1DrawItem(*painter, option.rect, index.data(Qt::DisplayRole).toString(), severity,
                     selected, palette);
    painter->restore();

    if (option.state & QStyle::State_HasFocus) {
        DrawFocusRect(*painter, option.rect, LineColoursOf(severity, selected, palette).Foreground);
    }
}

QSize TEventLogDelegate::sizeHint(const QStyleOptionViewItem& /*option*/,
                                  const QModelIndex& /*index*/) const {
    // No width of its own: a row is as wide as the list, and a long line is cut off rather than
    // giving the list something to scroll sideways.
    return QSize(0, ItemHeight);
}
