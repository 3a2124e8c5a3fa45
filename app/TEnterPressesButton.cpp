/*
 * Filters the button's key presses and turns a plain Enter into a click.
 */
#include "app/TEnterPressesButton.h"

#include <QKeyEvent>
#include <QPushButton>

TEnterPressesButton::TEnterPressesButton(QPushButton* button) : QObject(button), FButton(button) {
    button->installEventFilter(this);
}

bool TEnterPressesButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FButton || event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad's Enter carries KeypadModifier, so the test below masks that one out.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Ctrl+Enter and the like stay free for whatever else wants them.
    if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    // Repeats are swallowed too, or the button would still receive them.
    if (!key->isAutoRepeat()) {
        FButton->click();
    }
    return true;
}
