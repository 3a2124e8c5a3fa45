#pragma once

#include "WindowFixture.h"

#include <QFontMetrics>
#include <QTest>
#include <string>

// A log line as the operator sees it: last in a full log, in the window at its designed size.
struct TLastLogLine {
    explicit TLastLogLine(const QFontMetrics& metrics) : Metrics(metrics) {}

    bool Exposed = false;
    // The row lies wholly inside the list's viewport.
    bool RowInView = false;
    // The row's whole text, time stamp included, and its tooltip.
    QString Shown;
    QString ToolTip;
    // Pixels the text has: it starts 2 pixels in and is cut at the row's right edge.
    int Room = 0;
    QFontMetrics Metrics;

    int Needed(const QString& part) const { return Metrics.horizontalAdvance(part); }
};

inline TLastLogLine ShowLastInAFullLog(const std::string& text, int severity) {
    WindowFixture fixture;
    for (int i = 0; i < 20; ++i) {
        fixture.Window->AddLogEntry("Pfad: /Crosstrainer/daten" + std::to_string(i) + ".mc", 0);
    }
    fixture.Window->AddLogEntry(text, severity);
    fixture.Window->ApplyHandedOverLogEntries();
    fixture.Window->show();
    auto* list = fixture.Find<QListView>("ListBox1");
    list->scrollToBottom();
    TLastLogLine shown(QFontMetrics(list->font()));
    shown.Exposed = QTest::qWaitForWindowExposed(fixture.Window.get());
    const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
    shown.Shown = last.data(Qt::DisplayRole).toString();
    shown.ToolTip = last.data(Qt::ToolTipRole).toString();
    const QRect row = list->visualRect(last);
    shown.RowInView = list->viewport()->rect().contains(row);
    shown.Room = row.width() - 2;
    return shown;
}
