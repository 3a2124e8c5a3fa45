#include "log/view/TLogListView.h"

#include "log/view/TEventLogDelegate.h"
#include "log/view/TEventLogListModel.h"

#include <QApplication>

TLogListView::TLogListView(TEventLog& log, QWidget* parent)
    : QListView(parent), FModel(new TEventLogListModel(log, this)) {
    setModel(FModel);
    setItemDelegate(new TEventLogDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMovement(QListView::Static);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setFont(LogFont());
    UseOwnColours();
}

QFont TLogListView::LogFont() {
    QFont font;
    font.setFamilies(
        {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

void TLogListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                               const QList<int>& roles) {
    // Every row is as high as the next and as wide as the list, so a line whose text changed
    // only needs painting again. QListView would lay out and repaint every row instead, and with
    // a repeat counted on each hand-over under load that was most of the window's work.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void TLogListView::UseOwnColours() {
    // A coloured group box passes its palette on to its children; the log keeps the system's
    // list and selection colours instead.
    const QPalette system = QApplication::palette();
    QPalette own = palette();
    for (const QPalette::ColorRole role :
         {QPalette::Base, QPalette::Text, QPalette::Highlight, QPalette::HighlightedText}) {
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            own.setColor(group, role, system.color(group, role));
        }
    }
    setPalette(own);
}
