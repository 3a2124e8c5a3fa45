#include "log/view/TEventLogListModel.h"

TEventLogListModel::TEventLogListModel(TEventLog& log, QObject* parent)
    : QAbstractListModel(parent), FLog(&log) {
    FLog->SetObserver(this);
}

TEventLogListModel::~TEventLogListModel() {
    if (FLog != nullptr && FLog->Observer() == this) {
        FLog->SetObserver(nullptr);
    }
}

int TEventLogListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || FLog == nullptr) {
        return 0;
    }
    return static_cast<int>(FLog->Lines().size());
}

QVariant TEventLogListModel::data(const QModelIndex& index, int role) const {
    if (FLog == nullptr || !index.isValid() || index.model() != this || index.row() >= rowCount() ||
        index.column() != 0) {
        return {};
    }
    const TLogLine& line = FLog->Lines()[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: // the list does not scroll sideways; the tip shows a cut line in full
        // Client bytes are shown as UTF-8; what is not valid UTF-8 becomes replacement characters.
        return QString::fromUtf8(line.Text.data(), static_cast<qsizetype>(line.Text.size()));
    case SeverityRole:
        return line.Severity;
    default:
        return {};
    }
}

QHash<int, QByteArray> TEventLogListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(SeverityRole, QByteArrayLiteral("severity"));
    return names;
}

void TEventLogListModel::LinesAboutToBeRemoved(std::size_t first, std::size_t last) {
    beginRemoveRows(QModelIndex(), static_cast<int>(first), static_cast<int>(last));
}

void TEventLogListModel::LinesRemoved() {
    endRemoveRows();
}

void TEventLogListModel::LineAboutToBeAppended(std::size_t index) {
    beginInsertRows(QModelIndex(), static_cast<int>(index), static_cast<int>(index));
}

void TEventLogListModel::LineAppended() {
    endInsertRows();
}

void TEventLogListModel::LineChanged(std::size_t index) {
    const QModelIndex changed = this->index(static_cast<int>(index));
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::ToolTipRole, SeverityRole});
}

void TEventLogListModel::EventLogDestroyed() {
    // The window may destroy its log before the view and this model; show an empty list then.
    beginResetModel();
    FLog = nullptr;
    endResetModel();
}
