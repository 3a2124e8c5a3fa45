#pragma once

#include "app/TFormDialogs.h"

#include <QStringList>
#include <functional>

// Records what the window asks of a person and answers as the test says.
class FakeFormDialogs final : public TFormDialogs {
public:
    void ShowNotStarted(QWidget*) override {
        Events << QStringLiteral("notice");
        if (OnNotice) {
            OnNotice();
        }
    }
    std::optional<QString> ChooseFolder(QWidget*) override {
        Events << QStringLiteral("folder");
        return FolderAnswer;
    }
    void ShowError(QWidget*, const QString& message) override {
        Events << QStringLiteral("error: ") + message;
    }

    QStringList Events;
    std::optional<QString> FolderAnswer;
    std::function<void()> OnNotice;
};
