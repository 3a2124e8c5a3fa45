#include "app/TComboBox.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // Typed text is the operator's, not a new list item.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // Qt looks the typed text up among the items (ignoring letter case) when editing ends and
    // selects the match, which would change the text and make it count as chosen.
    disconnect(lineEdit(), SIGNAL(editingFinished()), this, nullptr);
    disconnect(lineEdit(), SIGNAL(returnPressed()), this, nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { FTyped = true; });
    connect(this, &QComboBox::activated, this, [this] { FTyped = false; });
    connect(this, &QComboBox::currentIndexChanged, this, [this] { FTyped = false; });
}

void TComboBox::ReplaceItems(const QStringList& items) {
    QStringList shown;
    for (int index = 0; index < count(); ++index) {
        shown << itemText(index);
    }
    if (shown == items) {
        return;
    }
    const bool typed = FTyped;
    const QString fieldText = currentText();
    const QString selected = itemText(currentIndex());
    {
        // Nothing of this is a choice of the operator's.
        const QSignalBlocker quiet(this);
        clear();
        addItems(items);
        setCurrentIndex(
            std::max(0, findText(selected, Qt::MatchFixedString | Qt::MatchCaseSensitive)));
    }
    FTyped = typed;
    if (typed) {
        lineEdit()->setText(fieldText);
    }
}

void TComboBox::showPopup() {
    if (OnDropDown) {
        OnDropDown();
    }
    QComboBox::showPopup();
}
