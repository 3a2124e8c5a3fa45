#include "tools/device-sim/TSimOptions.h"

#include <charconv>
#include <vector>

namespace {

int WholeNumber(std::string_view option, std::string_view text, int low, int high) {
    int value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < low || value > high) {
        throw EUsageError(std::string(option) + ": ganze Zahl von " + std::to_string(low) +
                          " bis " + std::to_string(high) + " erwartet");
    }
    return value;
}

bool TakesValue(std::string_view option) {
    return option == "--takt" || option == "--zeitraffer" || option == "--trennzeit";
}

} // namespace

TSimOptions ParseSimOptions(std::span<char* const> arguments) {
    TSimOptions options;
    std::vector<std::string_view> paths;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (optionsEnded || !argument.starts_with('-') || argument == "-") {
            paths.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            options.FHelp = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string_view option = argument.substr(0, equals);
        if (!TakesValue(option)) {
            throw EUsageError("unbekannte Option „" + std::string(argument) + "“");
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            throw EUsageError(std::string(option) + ": Wert fehlt");
        }
        if (option == "--takt") {
            options.FTakt = std::chrono::milliseconds(WholeNumber(option, value, 100, 1000));
        } else if (option == "--zeitraffer") {
            options.FZeitraffer = WholeNumber(option, value, 1, 100);
        } else {
            options.FTrennzeit = std::chrono::milliseconds(WholeNumber(option, value, 0, 60000));
        }
    }
    if (options.FHelp) {
        return options;
    }
    if (paths.empty()) {
        throw EUsageError("PFAD fehlt: wo soll das Gerät erscheinen, z. B. /tmp/crosstrainer?");
    }
    if (paths.size() > 1) {
        throw EUsageError("nur ein PFAD, aber auch „" + std::string(paths[1]) + "“ angegeben");
    }
    if (paths.front().empty()) {
        throw EUsageError("PFAD ist leer");
    }
    options.FPath = paths.front();
    return options;
}

std::string_view SimHelpText() {
    return "Aufruf: quorvane-device-sim [OPTIONEN] PFAD\n"
           "\n"
           "Spielt einen Crosstrainer an einer seriellen Schnittstelle: legt ein\n"
           "Pseudo-Terminal an, macht PFAD zu einer symbolischen Verknüpfung darauf und\n"
           "sendet dort Datensätze eines Trainings (Aufwärmen, 4 Intervalle, Ausrollen).\n"
           "Ein Programm liest PFAD wie ein echtes Gerät, z. B. quorvane --serial PFAD.\n"
           "\n"
           "Optionen:\n"
           "  --takt MS        alle MS Millisekunden ein Datensatz, 100 bis 1000 (500)\n"
           "  --zeitraffer N   das Training läuft N-mal so schnell, 1 bis 100 (1)\n"
           "  --trennzeit MS   so lange bleibt das Gerät nach „trennen“ weg,\n"
           "                   0 bis 60000 (2000)\n"
           "  --help           diese Hilfe\n"
           "\n"
           "Befehle auf der Standardeingabe, einer je Zeile:\n"
           "  stumm      nichts mehr senden, bis „senden“ kommt\n"
           "  senden     wieder Datensätze senden\n"
           "  plappern   3 s lang kaputte Zeilen zwischen die Datensätze mischen\n"
           "  trennen    Gerät abziehen (der Leser sieht ein Auflegen) und nach\n"
           "             --trennzeit als neues Terminal wieder anstecken\n"
           "  ende       PFAD entfernen und beenden\n"
           "\n"
           "Das Ende der Eingabe beendet nichts; SIGINT und SIGTERM beenden wie „ende“.\n"
           "PFAD wird nur ersetzt, wenn dort eine symbolische Verknüpfung steht.\n"
           "Rückgabewert: 0 nach „ende“ oder Signal, 2 bei falschem Aufruf oder wenn\n"
           "PFAD nicht ersetzt werden darf, 1 bei anderen Fehlern.\n";
}
