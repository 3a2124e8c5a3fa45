#pragma once

#include <QComboBox>

// An editable drop-down list as the window's design has it. Text that the operator types stays
// exactly as typed: Qt neither completes it nor, when editing ends (focus leaves, Enter), swaps
// it for a matching item. While typed text stands in the field no item counts as selected; an
// item is selected again when the operator picks one from the list (mouse, arrow keys, wheel)
// or the program selects another one. UI thread only.
class TComboBox final : public QComboBox {
    Q_OBJECT

public:
    explicit TComboBox(QWidget* parent = nullptr);

    // The index of the selected item; -1 while the field holds typed text or the list is empty.
    int ItemIndex() const { return FTyped ? -1 : currentIndex(); }

private:
    bool FTyped = false;
};
