#include "app/TComboBox.h"

#include <QLineEdit>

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
