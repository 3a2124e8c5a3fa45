/*
 * Places the log list in a group box and checks its look, row geometry, drawn pixels, tool tips
 * and repainting. Tests that measure rows or pixels fill the log, show the group box and run the
 * event loop first, since Qt lays out and paints from there. The repaint test also watches the
 * viewport through an event filter and compares the list with a second one built on the same log.
 */
#include "log/view/TLogListView.h"

#include "log/view/TEventLogListModel.h"

#include <QApplication>
#include <QGroupBox>
#include <QHelpEvent>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <QToolTip>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace {

// The log inside a group box with a bold blue font, as in the window.
struct TLogListViewTest : ::testing::Test {
    // Declared before GroupBox so that it is destroyed after it: the box owns the view as its
    // child, and the view shows this log.
    TEventLog Log;
    QGroupBox GroupBox{QStringLiteral(" Server ")};
    TLogListView* View = nullptr;

    void SetUp() override {
        // Qt passes a parent's font and palette on to children that set none, so these values
        // would show up in a list without its own.
        QFont bold = GroupBox.font();
        bold.setBold(true);
        bold.setPixelSize(20);
        GroupBox.setFont(bold);
        QPalette blue = GroupBox.palette();
        blue.setColor(QPalette::WindowText, Qt::blue);
        blue.setColor(QPalette::Text, Qt::blue);
        GroupBox.setPalette(blue);
        GroupBox.resize(449, 330);
        View = new TLogListView(Log, &GroupBox);
        // 16 rows of 16 pixels need 256 of the 265 pixels in height, which leaves 9 for the frame.
        View->setGeometry(8, 56, 433, 265);
    }
};

TEST_F(TLogListViewTest, HasItsOwnFontAndColours) {
    const QFont font = View->font();
    EXPECT_EQ(font.pixelSize(), 13);
    EXPECT_FALSE(font.bold());
    EXPECT_FALSE(font.italic());
    EXPECT_EQ(View->palette().color(QPalette::Text), QApplication::palette().color(QPalette::Text));
    EXPECT_EQ(View->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
}

TEST_F(TLogListViewTest, ShowsAllSixteenRowsFullWidthWithoutSidewaysScrolling) {
    for (int i = 1; i <= 16; ++i) {
        Log.Add("14.12.2024 09:05:07",
                "Pfad: /" + std::to_string(i) + std::string(i == 3 ? 400 : 1, 'x'), 0);
    }
    GroupBox.show();
    QApplication::processEvents();

    EXPECT_EQ(View->selectionMode(), QAbstractItemView::SingleSelection);
    const int width = View->viewport()->width();
    for (int row = 0; row < 16; ++row) {
        const QRect rect = View->visualRect(View->model()->index(row, 0));
        EXPECT_EQ(rect, QRect(0, 16 * row, width, 16)) << "row " << row;
    }
    EXPECT_EQ(View->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(View->verticalScrollBar()->maximum(), 0);
}

TEST_F(TLogListViewTest, DrawsAnErrorRowRedAcrossTheList) {
    Log.Add("t", "Pfad: /x", 0);
    Log.Add("t", "Datei nicht gefunden: /x", 255);
    GroupBox.show();
    View->setFocus();
    View->setCurrentIndex(View->model()->index(1, 0)); // selected and focused as well
    QApplication::processEvents();
    ASSERT_TRUE(View->selectionModel()->isSelected(View->model()->index(1, 0)));

    const QImage image = View->viewport()->grab().toImage();
    const int right = View->viewport()->width() - 1;
    // Inside the focus rectangle and away from the text.
    EXPECT_EQ(image.pixelColor(right - 4, 16 + 4), QColor(255, 0, 0));
    // Row 1 starts at y = 16, so this point lies 12 pixels down in it, at y = 28.
    EXPECT_EQ(image.pixelColor(right - 40, 16 + 12), QColor(255, 0, 0));
    // The middle of row 0, an ordinary line, must keep the base colour.
    EXPECT_EQ(image.pixelColor(right - 4, 8), QApplication::palette().color(QPalette::Base));
}

TEST_F(TLogListViewTest, EveryLineShowsItsWholeTextAsToolTip) {
    const std::string cut = "Pfad: /" + std::string(300, 'x') + "/ende.html";
    Log.Add("14.12.2024 09:05:07", "Server gestartet", 0);
    Log.Add("14.12.2024 09:05:08", cut, 255);
    // The view therefore has two rows, and the tip of the second must carry the new time and the
    // repeat count.
    Log.Add("14.12.2024 09:05:09", cut, 255); // a repeat changes the line's text
    GroupBox.show();
    QApplication::processEvents();

    ASSERT_EQ(View->model()->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        const QModelIndex index = View->model()->index(row, 0);
        const QString text = index.data(Qt::DisplayRole).toString();
        const QPoint inside = View->visualRect(index).center();
        // Sent straight to the viewport, as Qt does when the mouse rests there, so no real pointer
        // or waiting time is needed.
        QHelpEvent help(QEvent::ToolTip, inside, View->viewport()->mapToGlobal(inside));
        QApplication::sendEvent(View->viewport(), &help);
        EXPECT_EQ(QToolTip::text(), text) << "row " << row;
    }
    // The tip still showing is that of row 1, the line too long for the list.
    EXPECT_NE(QToolTip::text().indexOf(QStringLiteral("/ende.html")), -1);
    // The tip belongs to the whole application and would otherwise stay for the next test.
    QToolTip::hideText();
}

// Gathers what a widget is asked to paint.
struct TPaintedRegion : QObject {
    QRegion Painted;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            Painted += static_cast<QPaintEvent*>(event)->region();
        }
        // The base class returns false, so the event goes on to the widget and the painting still
        // happens.
        return QObject::eventFilter(watched, event);
    }

    // Runs the event loop until a pass paints nothing more, so that work put off to a timer
    // has run too, and returns what was painted from the start.
    QRegion PaintedUntilSettled() {
        for (int pass = 0; pass < 20; ++pass) {
            const QRegion before = Painted;
            QApplication::processEvents();
            // The first pass cannot end the loop, since a quiet start may only mean that a timer
            // is still pending. The limit of 20 passes ends it for a widget that keeps repainting.
            if (pass > 0 && Painted == before) {
                break;
            }
        }
        // Empties the record as well, so the next call reports only what is painted after this
        // one.
        return std::exchange(Painted, QRegion());
    }
};

TEST_F(TLogListViewTest, ARepeatPaintsOnlyItsOwnLineAndShowsWhatAFreshListShows) {
    for (int i = 1; i <= 5; ++i) {
        Log.Add("14.12.2024 09:05:07", "Pfad: /" + std::to_string(i), 0);
    }
    TPaintedRegion painted;
    // Installed before the box is shown, so that the first full paint is recorded and then
    // discarded below instead of mixing with the repeat's.
    View->viewport()->installEventFilter(&painted);
    GroupBox.show();
    painted.PaintedUntilSettled();

    // Repeats the last line with a count of 41 given outright, which the line then shows as (41).
    Log.Add("14.12.2024 09:05:08", "Pfad: /5", 0, 41);
    const QRegion repainted = painted.PaintedUntilSettled();

    const QModelIndex last = View->model()->index(4, 0);
    // Equality fails both when more than this row is painted and when nothing is.
    EXPECT_EQ(repainted, QRegion(View->visualRect(last)));
    QGroupBox freshBox;
    freshBox.setFont(GroupBox.font());
    freshBox.setPalette(GroupBox.palette());
    freshBox.resize(GroupBox.size());
    // Built after the repeat, this list draws the final text from scratch; old pixels left behind
    // by the small repaint in the first list would show as a difference.
    auto* fresh = new TLogListView(Log, &freshBox);
    fresh->setGeometry(View->geometry());
    fresh->setFocusPolicy(Qt::NoFocus); // no focus frame that the other list does not have
    freshBox.show();
    QApplication::processEvents();
    EXPECT_EQ(View->viewport()->grab().toImage(), fresh->viewport()->grab().toImage());
    EXPECT_EQ(last.data().toString(), QStringLiteral("14.12.2024 09:05:08  Pfad: /5  (41)"));
}

} // namespace
