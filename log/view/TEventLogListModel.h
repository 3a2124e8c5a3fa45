#pragma once

#include "log/TEventLog.h"
#include "log/TEventLogObserver.h"

#include <QAbstractListModel>

// The lines of a TEventLog as a list model: one row per line, the text as display text and as
// tool tip, and the severity under SeverityRole. Every change of the log is announced as exactly
// the rows that change, so a burst of messages never resets the view. UI thread only.
class TEventLogListModel final : public QAbstractListModel, private TEventLogObserver {
    Q_OBJECT

public:
    enum TRole { SeverityRole = Qt::UserRole + 1 };

    // Observes `log` until this model or the log is destroyed, whichever comes first.
    explicit TEventLogListModel(TEventLog& log, QObject* parent = nullptr);
    ~TEventLogListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void LinesAboutToBeRemoved(std::size_t first, std::size_t last) override;
    void LinesRemoved() override;
    void LineAboutToBeAppended(std::size_t index) override;
    void LineAppended() override;
    void LineChanged(std::size_t index) override;
    void EventLogDestroyed() override;

    TEventLog* FLog;
};
