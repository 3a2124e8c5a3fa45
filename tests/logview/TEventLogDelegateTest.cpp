#include "log/view/TEventLogDelegate.h"

#include "log/view/TEventLogListModel.h"
#include "log/view/TLogListView.h"

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

const QColor Magenta(255, 0, 255); // what the image holds where nothing may be drawn
const QColor Red(255, 0, 0);
const QColor Yellow(255, 255, 0);
const QColor White(255, 255, 255);
const QColor Black(0, 0, 0);
const QColor Navy(0, 0, 128);
const QColor Green(0, 255, 0);

QPalette ListPalette() {
    QPalette palette;
    palette.setColor(QPalette::Base, White);
    palette.setColor(QPalette::Text, Black);
    palette.setColor(QPalette::Highlight, Navy);
    palette.setColor(QPalette::HighlightedText, Green);
    return palette;
}

// The line's rectangle inside a larger image, so that drawing outside it shows.
const QRect LineRect(20, 16, 120, 16);

QImage Draw(const QString& text, int severity, bool selected, const QRect& rect = LineRect) {
    QImage image(200, 64, QImage::Format_RGB32);
    image.fill(Magenta);
    QPainter painter(&image);
    // Without antialiasing the text's pixels carry the text colour itself, whatever the font.
    QFont font = TLogListView::LogFont();
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    ListBox1DrawItem(painter, rect, text, severity, selected, ListPalette());
    painter.end();
    return image;
}

int CountPixels(const QImage& image, const QRect& area, const QColor& colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += image.pixelColor(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

// Pixels inside `area` that are neither the background nor `outside`: the ink of the text.
int CountInk(const QImage& image, const QRect& area, const QColor& background) {
    return area.width() * area.height() - CountPixels(image, area, background);
}

bool UntouchedOutside(const QImage& image, const QRect& rect) {
    const QRect whole = image.rect();
    return CountPixels(image, whole, Magenta) ==
           whole.width() * whole.height() - rect.width() * rect.height();
}

TEST(ListBox1DrawItem, UsesListSelectionOrErrorColours) {
    const struct {
        int Severity;
        bool Selected;
        QColor Background;
        QColor Text;
    } cases[] = {
        {0, false, White, Black},   {0, true, Navy, Green},   {1, false, White, Black},
        {254, false, White, Black}, {254, true, Navy, Green}, {255, false, Red, Yellow},
        {255, true, Red, Yellow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "severity " << c.Severity << ", selected " << c.Selected);
        const QImage image = Draw(QStringLiteral("HIIH"), c.Severity, c.Selected);
        EXPECT_TRUE(UntouchedOutside(image, LineRect));
        // Filled to the corners, and the text does not reach the far end.
        EXPECT_EQ(image.pixelColor(LineRect.topLeft()), c.Background);
        EXPECT_EQ(image.pixelColor(LineRect.bottomRight()), c.Background);
        EXPECT_EQ(image.pixelColor(LineRect.topRight()), c.Background);
        EXPECT_EQ(image.pixelColor(LineRect.bottomLeft()), c.Background);
        EXPECT_GT(CountPixels(image, LineRect, c.Text), 0);
    }
}

TEST(ListBox1DrawItem, StartsTheTextTwoPixelsInAtTheTop) {
    const QRect tall(20, 4, 120, 56);
    const QImage image = Draw(QStringLiteral("HIIH"), 0, false, tall);
    EXPECT_EQ(CountInk(image, QRect(tall.left(), tall.top(), 2, tall.height()), White), 0);
    EXPECT_GT(CountInk(image, QRect(tall.left() + 2, tall.top(), 2, tall.height()), White), 0);
    // A 13-pixel font at the top of the rectangle leaves its lower part empty.
    EXPECT_GT(CountInk(image, QRect(tall.left(), tall.top(), tall.width(), 16), White), 0);
    EXPECT_EQ(CountInk(image, QRect(tall.left(), tall.top() + 16, tall.width(), 40), White), 0);
}

TEST(ListBox1DrawItem, CutsOffALongLineAtTheRightEdgeWithoutEllipsisOrWrapping) {
    const QString longLine = QString(60, QLatin1Char('H'));
    const QImage cut = Draw(longLine, 255, false);
    EXPECT_TRUE(UntouchedOutside(cut, LineRect));
    // Inside its rectangle the cut line looks exactly like the start of the same line drawn
    // with room to spare: nothing was shortened, wrapped or moved.
    const QRect wider(LineRect.left(), LineRect.top(), 180, LineRect.height());
    const QImage uncut = Draw(longLine, 255, false, wider);
    EXPECT_EQ(cut.copy(LineRect), uncut.copy(LineRect));
    EXPECT_GT(CountInk(cut, LineRect, Red), 0);
}

TEST(TEventLogDelegate, RowsAreSixteenPixelsHigh) {
    TEventLog log;
    log.Add("t", std::string(300, 'W'), 0);
    TEventLogListModel model(log);
    TEventLogDelegate delegate;
    QStyleOptionViewItem option;
    option.font = TLogListView::LogFont();
    option.rect = QRect(0, 0, 400, 40);
    EXPECT_EQ(delegate.sizeHint(option, model.index(0)).height(), 16);
}

TEST(TEventLogDelegate, PaintsASelectedFocusedErrorRowYellowOnRedWithAnOutline) {
    TEventLog log;
    log.Add("t", "Datei nicht gefunden: /x", 255);
    TEventLogListModel model(log);
    TEventLogDelegate delegate;
    QStyleOptionViewItem option;
    option.font = TLogListView::LogFont();
    option.palette = ListPalette();
    option.rect = LineRect;
    option.state = QStyle::State_Enabled | QStyle::State_Active | QStyle::State_Selected |
                   QStyle::State_HasFocus;

    QImage image(200, 64, QImage::Format_RGB32);
    image.fill(Magenta);
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0));
    painter.end();
    EXPECT_TRUE(UntouchedOutside(image, LineRect));
    // The focus outline runs along the edges; inside them the row keeps its pure red.
    const QRect topEdge(LineRect.left(), LineRect.top(), LineRect.width(), 1);
    EXPECT_GT(CountPixels(image, topEdge, Yellow), 0);
    EXPECT_EQ(image.pixelColor(LineRect.right() - 1, LineRect.top() + 1), Red);
    EXPECT_EQ(image.pixelColor(LineRect.right() - 1, LineRect.bottom() - 1), Red);
    EXPECT_GT(CountPixels(image, LineRect.adjusted(1, 1, -1, -1), Yellow), 0); // the text
}

} // namespace
