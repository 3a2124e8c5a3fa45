#pragma once

#include <QString>
#include <optional>

class QWidget;

// The modal dialogs of the main window. They wait for a person, so tests put a fake in their
// place. UI thread only.
class TFormDialogs {
public:
    virtual ~TFormDialogs() = default;

    // The "Confirm" box with "Server noch nicht gestartet." and its single "OK" button.
    virtual void ShowNotStarted(QWidget* window) = 0;
    // The folder chooser; empty when the operator cancels.
    virtual std::optional<QString> ChooseFolder(QWidget* window) = 0;
    // The error box of the default error handler; `message` already ends with a full stop.
    virtual void ShowError(QWidget* window, const QString& message) = 0;
};

// The error box's title: the program's name, since the error belongs to no window of its own.
inline constexpr const char* ErrorBoxTitle = "Quorvane";

class TQtFormDialogs final : public TFormDialogs {
public:
    void ShowNotStarted(QWidget* window) override;
    std::optional<QString> ChooseFolder(QWidget* window) override;
    void ShowError(QWidget* window, const QString& message) override;
};
