#pragma once

#include "FakeFormDialogs.h"
#include "app/TFormMain.h"
#include "common/VelmorGlobal.h"
#include "support/FakeHostLookup.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <functional>
#include <memory>

// A window on the offscreen platform with fake dialogs, a fake host and a recorded browser, and
// maybe a serial device to read the training values from.
struct WindowFixture {
    explicit WindowFixture(std::shared_ptr<THostLookup> lookup = std::make_shared<FakeHostLookup>(
                               "testhost", true, std::vector<std::string>{"192.0.2.10"}),
                           std::string programFolder = "/opt/quorvane/",
                           std::string serialDevice = {},
                           const std::function<void(TFormMainServices&)>& adjustServices = {}) {
        TFormMainServices services;
        services.HostLookup = std::move(lookup);
        services.Dialogs = Dialogs;
        services.ShellOpen = [this](const std::string& target, TShellOpenFailure onFailure) {
            Opened.push_back(target);
            if (OpenForReal) {
                ::ShellOpen(target, std::move(onFailure));
            }
        };
        services.ProgramFolder = std::move(programFolder);
        services.RegionalSettings = GermanRegionalSettings();
        services.Clock = NowLocal;
        services.SerialDevice = std::move(serialDevice);
        if (adjustServices) {
            adjustServices(services);
        }
        Window = std::make_unique<TFormMain>(std::move(services));
    }

    template <typename Control>
    Control* Find(const char* name) const {
        return Window->findChild<Control*>(QString::fromLatin1(name));
    }
    QPushButton* Button(const char* name) const { return Find<QPushButton>(name); }
    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(name); }
    QComboBox* Combo(const char* name) const { return Find<QComboBox>(name); }

    // Loopback only: the tests never bind to the machine's network address.
    void SelectLocalhost(const QString& portText = QString()) const {
        QComboBox* addresses = Combo("CbIP");
        addresses->setCurrentIndex(addresses->findText(QStringLiteral("localhost")));
        Edit("EdPortNr")->setText(portText);
    }

    std::vector<std::string> LogTexts() const {
        Window->ApplyHandedOverLogEntries();
        return ShownLogTexts();
    }

    // What the list holds now, without applying what workers have handed over since.
    std::vector<std::string> ShownLogTexts() const {
        std::vector<std::string> texts;
        for (const TLogLine& line : Window->EventLog().Lines()) {
            // Drop the time stamp: everything up to the two blanks.
            const auto separator = line.Text.find("  ");
            texts.push_back(line.Text.substr(separator + 2));
        }
        return texts;
    }

    std::shared_ptr<FakeFormDialogs> Dialogs = std::make_shared<FakeFormDialogs>();
    std::vector<std::string> Opened;
    // Hands the target to the real ShellOpen as well: only with a fake xdg-open first on PATH,
    // never a browser.
    bool OpenForReal = false;
    std::unique_ptr<TFormMain> Window;
};
