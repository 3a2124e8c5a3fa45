#pragma once

#include <QListView>

class TEventLog;
class TEventLogListModel;

// A list view set up as the event log: one 16-pixel row per line drawn by TEventLogDelegate,
// one selected line at most, no sideways scrolling, and a font and colours of its own rather than
// those of the group box around it. UI thread only.
class TLogListView final : public QListView {
    Q_OBJECT

public:
    // `log` should outlive the view; if it does not, the view shows an empty list.
    explicit TLogListView(TEventLog& log, QWidget* parent = nullptr);

    TEventLogListModel* LogModel() const { return FModel; }

    // The platform's sans-serif at 13 pixels, regular, with every property set so that nothing
    // is inherited from the parent's font.
    static QFont LogFont();

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    void UseOwnColours();

    TEventLogListModel* FModel;
};
