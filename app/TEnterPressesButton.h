#pragma once

#include <QObject>

class QPushButton;

// Enter (Return or the keypad's Enter) presses a focused push button, as Space does; Qt does that
// only for buttons in dialogs. A key held down presses once. UI thread only.
class TEnterPressesButton final : public QObject {
    Q_OBJECT

public:
    // Watches `button`, whose child it becomes.
    explicit TEnterPressesButton(QPushButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* FButton;
};
