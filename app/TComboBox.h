#pragma once

#include <QComboBox>
#include <QStringList>
#include <functional>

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

    // Replaces the items by `items`. The selected item stays selected where `items` holds it
    // (otherwise the first is), and typed text stays in the field as typed. Items equal to those
    // shown change nothing.
    void ReplaceItems(const QStringList& items);

    // Called when the list is about to drop down.
    std::function<void()> OnDropDown;

    void showPopup() override;

private:
    bool FTyped = false;
};
