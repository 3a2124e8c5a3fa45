#include "app/TStartOptions.h"

#include "app/TFormMain.h"
#include "http/EConvertError.h"
#include "http/TPortText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int UsageError = 2;

TCommandLine Failure(const std::string& message) {
    TCommandLine result;
    result.ExitCode = UsageError;
    result.Message = "quorvane: " + message + "\nMehr dazu: quorvane --help\n";
    return result;
}

std::string Quoted(const std::string& text) {
    return "„" + text + "“";
}

// "--name=value" or "--name value"; false when the argument is not this option.
bool TakeValue(const std::string& name, const std::vector<std::string>& arguments,
               std::size_t& index, std::optional<std::string>& value) {
    const std::string& argument = arguments[index];
    if (argument == name) {
        if (index + 1 < arguments.size()) {
            value = arguments[++index];
        }
        return true;
    }
    if (argument.rfind(name + "=", 0) == 0) {
        value = argument.substr(name.size() + 1);
        return true;
    }
    return false;
}

std::optional<std::string> PortMistake(const std::string& text) {
    try {
        (void)PortFromText(text);
        return std::nullopt;
    } catch (const EConvertError&) {
        return "--port: " + Quoted(text) +
               " ist weder eine Portnummer von 0 bis 65535 noch ein bekannter Dienstname";
    }
}

template <typename Control>
Control* Find(TFormMain& window, const char* name) {
    return window.findChild<Control*>(QString::fromLatin1(name));
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    TCommandLine result;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == "-h" || argument == "--help") {
            TCommandLine help;
            help.ExitCode = 0;
            help.Message = StartOptionsHelp();
            return help;
        }
        if (argument == "--start") {
            result.Options.Start = true;
            continue;
        }
        std::optional<std::string> value;
        if (TakeValue("--bind", arguments, index, value)) {
            if (!value || value->empty()) {
                return Failure("--bind braucht eine Adresse, zum Beispiel --bind localhost");
            }
            result.Options.Bind = value;
            continue;
        }
        if (TakeValue("--port", arguments, index, value)) {
            if (!value) {
                return Failure("--port braucht eine Portnummer, zum Beispiel --port 80");
            }
            if (const auto mistake = PortMistake(*value)) {
                return Failure(*mistake);
            }
            result.Options.Port = value;
            continue;
        }
        if (argument.rfind("--start=", 0) == 0) {
            return Failure("--start nimmt keinen Wert");
        }
        if (argument.size() > 1 && argument.front() == '-') {
            return Failure("unbekannte Option " + Quoted(argument));
        }
        return Failure("unerwartetes Argument " + Quoted(argument));
    }
    return result;
}

std::string StartOptionsHelp() {
    return "Aufruf: quorvane [OPTION …]\n"
           "\n"
           "Stellt die Crosstrainer-Anzeige im Netzwerk bereit. Ohne Optionen öffnet sich das\n"
           "Fenster wie gewohnt; mit ihnen füllt es seine Felder selbst und startet auf Wunsch\n"
           "gleich den Server.\n"
           "\n"
           "  --bind ADRESSE   „IP-Adresse“ wählen: localhost oder eine Adresse dieses Rechners\n"
           "  --port PORT      „Service-Nr.“ eintragen: 0 bis 65535 oder ein Dienstname\n"
           "  --start          den Server starten, als wäre „Start“ gedrückt\n"
           "  -h, --help       diese Hilfe zeigen und beenden\n"
           "\n"
           "Beispiel: quorvane --bind localhost --port 80 --start\n";
}

std::optional<std::string> FillStartOptions(TFormMain& window, const TStartOptions& options) {
    if (options.Bind) {
        auto* addresses = Find<QComboBox>(window, "CbIP");
        const int index = addresses->findText(QString::fromStdString(*options.Bind),
                                              Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (index < 0) {
            std::string offered;
            for (int item = 0; item < addresses->count(); ++item) {
                offered += (item == 0 ? "" : ", ") + addresses->itemText(item).toStdString();
            }
            return "quorvane: --bind: " + Quoted(*options.Bind) +
                   " ist keine Adresse dieses Rechners; zur Wahl stehen: " + offered + "\n";
        }
        addresses->setCurrentIndex(index);
    }
    if (options.Port) {
        Find<QLineEdit>(window, "EdPortNr")->setText(QString::fromStdString(*options.Port));
    }
    return std::nullopt;
}

void PressStartIfAsked(TFormMain& window, const TStartOptions& options) {
    if (options.Start) {
        Find<QPushButton>(window, "BtnStartServer")->click();
    }
}
