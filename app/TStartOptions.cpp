/*
 * Turns the command line into start options and carries them out. ParseCommandLine collects the
 * options and ends at the first mistake with a message and exit code 2, or at a request for help
 * with code 0. ApplySerialOption writes into the services, which the window takes in its
 * constructor, so it has to run before the window is made. FillStartOptions and PressStartIfAsked
 * then act on the window, and WaitForBindAddress does the selecting and pressing later for an
 * address that is yet to appear. The display functions word the message for a start without a
 * usable screen.
 */
#include "app/TStartOptions.h"

#include "app/TAddressWait.h"
#include "app/TFormMain.h"
#include "app/TFormMainServices.h"
#include "app/TTerminalText.h"
#include "common/THostLookup.h"
#include "http/EConvertError.h"
#include "http/TPortText.h"
#include "serial/TSerialSettings.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr int UsageError = 2;
const std::string Localhost = "localhost";
// The loopback address is what "localhost" binds to, so it is taken as that choice.
const std::string LoopbackAddress = "127.0.0.1";

const std::string Program = "quorvane: ";
const std::string MoreHelp = "Mehr dazu: quorvane --help\n";

std::string MistakeText(const std::string& message) {
    return Program + message + "\n" + MoreHelp;
}

TCommandLine Failure(const std::string& message) {
    TCommandLine result;
    result.ExitCode = UsageError;
    result.Message = MistakeText(message);
    return result;
}

// The first line of a mistake: `before`, the value in quotes and `after`. A value too long for
// the line is shortened, so that a pasted page of text neither fills the terminal nor pushes
// the rest of the line off its end.
std::string ValueLine(const std::string& before, const std::string& value,
                      const std::string& after) {
    // Program is counted although it is not part of the result, because MistakeText puts it in
    // front later; otherwise a full line would be 10 columns too long. `before` and `after` must
    // leave room on the line, as the difference cannot go below zero.
    const std::size_t fixed = Columns(Program + before + "„“" + after);
    return before + "„" + Shortened(value, TerminalColumns - fixed) + "“" + after;
}

// "--name=value" or "--name value"; false when the argument is not this option. An argument
// after the name that begins with "--" is the next option (or the end of the options), so the
// value is missing then: "--bind --start" forgot the address. A value that does begin so can
// still be given after "=".
bool TakeValue(const std::string& name, const std::vector<std::string>& arguments,
               std::size_t& index, std::optional<std::string>& value) {
    const std::string& argument = arguments[index];
    if (argument == name) {
        // When nothing usable follows, `value` stays empty but the result is still true, which
        // lets the caller report the missing value by the option's name. Only a double dash counts
        // as the next option: a value such as -5 is taken and left to the caller's check.
        if (index + 1 < arguments.size() && arguments[index + 1].rfind("--", 0) != 0) {
            // Moves the caller's index onto the value, so that its loop steps over both: with
            // --port at 2 and 80 at 3, the next argument read is 4.
            value = arguments[++index];
        }
        return true;
    }
    // "--bind=" yields an empty text rather than no value, so callers that cannot use an empty
    // value must test for it as well.
    if (argument.rfind(name + "=", 0) == 0) {
        value = argument.substr(name.size() + 1);
        return true;
    }
    return false;
}

// Tries the conversion only to see whether it throws. The option itself stays text, because
// "Service-Nr." takes names such as http as well as numbers.
std::optional<std::string> PortMistake(const std::string& text) {
    try {
        (void)PortFromText(text);
        return std::nullopt;
    } catch (const EConvertError&) {
        return ValueLine("--port: ", text, " ist weder Portnummer noch Dienstname") +
               "\nErlaubt sind 0 bis 65535 oder ein Dienstname aus /etc/services wie http";
    }
}

// Compares spellings, not numbers: 9600 matches its item, while 09600 is refused, since
// SelectBaudRate would find no item for it.
std::optional<std::string> BaudMistake(const std::string& text) {
    const std::vector<std::string>& rates = BaudRates();
    if (std::find(rates.begin(), rates.end(), text) != rates.end()) {
        return std::nullopt;
    }
    // Names the first two rates and the last one, so the list must hold at least two.
    return ValueLine("--baud: ", text, " ist keine der Baudraten von „Baud Rate“") +
           "\nZur Wahl stehen: " + rates.front() + ", " + rates[1] + ", … " + rates.back();
}

// The item of "IP-Adresse" that a --bind value stands for.
std::string BindChoice(const std::string& text) {
    // Applying this twice changes nothing, as localhost maps to itself; parsing and filling the
    // window can therefore both use it.
    return text == LoopbackAddress ? Localhost : text;
}

bool IsDottedIpv4(const std::string& text) {
    in_addr address{};
    return ::inet_pton(AF_INET, text.c_str(), &address) == 1;
}

// Whether a network could give this machine the address, so that "IP-Adresse" may offer it one
// day: not "this network" (0.x.x.x), not loopback (offered as localhost alone), not multicast,
// reserved or broadcast (224.0.0.0 up).
bool MayBeOffered(const std::string& text) {
    in_addr address{};
    if (::inet_pton(AF_INET, text.c_str(), &address) != 1) {
        return false;
    }
    const std::uint32_t first = ntohl(address.s_addr) >> 24;
    return first != 0 && first != 127 && first < 224;
}

std::string ChoicesText(const std::vector<std::string>& offered) {
    std::vector<std::string> choices;
    for (const std::string& item : offered) {
        choices.push_back(item == Localhost ? item + " (auch " + LoopbackAddress + ")" : item);
    }
    return WrappedList("Zur Wahl stehen: ", choices);
}

// The message for a --bind value that is none of `offered`, the items of "IP-Adresse".
std::string RefusedBindText(const std::string& value, const std::vector<std::string>& offered) {
    const std::string what =
        IsDottedIpv4(value) ? " ist keine Adresse dieses Rechners" : " ist keine IPv4-Adresse";
    return ValueLine("--bind: ", value, what) + "\n" + ChoicesText(offered);
}

// The message for an address that was waited for in vain.
std::string NeverOfferedText(const std::string& value, const std::vector<std::string>& offered,
                             std::chrono::milliseconds waited) {
    // Whole seconds only, rounded down: 1500 ms are reported as 1 s.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(waited).count();
    return ValueLine("--bind: ", value,
                     " ist auch nach " + std::to_string(seconds) +
                         " s keine Adresse dieses Rechners") +
           "\n" + ChoicesText(offered);
}

// The items the window offers in "IP-Adresse": the host's addresses, then localhost.
std::vector<std::string> OfferedAddresses(THostLookup& lookup) {
    std::vector<std::string> offered;
    lookup.ResolveAddresses(lookup.HostName(), offered);
    // Added whatever the lookup found, so the list has at least this one choice.
    offered.push_back(Localhost);
    return offered;
}

// How the window runs where there is no display to be had.
const std::string NoDisplayWayOut =
    "Ohne Bildschirm mit einem eigenen X-Server starten (Paket xvfb):\n"
    "  xvfb-run -a quorvane [OPTION …]\n";

bool IsSet(const TEnvironment& environment, const char* name) {
    const char* value = environment(name);
    // A variable that is set but empty counts as not set.
    return value != nullptr && *value != '\0';
}

// Simulated values are no workout, so the workout options only go with a device.
std::optional<std::string> WorkoutsMistake(const TStartOptions& options) {
    // Tested first, so that the contradiction is named even when --serial is absent too.
    if (options.Workouts && options.NoWorkouts) {
        return "--workouts und --no-workouts schließen einander aus";
    }
    if (options.Serial || (!options.Workouts && !options.NoWorkouts)) {
        return std::nullopt;
    }
    // Exactly one of the two options is given at this point, so the other needs no test.
    const std::string option = options.Workouts ? "--workouts" : "--no-workouts";
    return option + " gilt nur mit --serial\nOhne Gerät wird kein Training aufgezeichnet";
}

} // namespace

// `arguments` must not include the program's name, as reading begins at index 0. An option given
// twice keeps its last value: --port 80 --port 81 means 81. Since the first mistake or --help ends
// the reading, a mistake after --help goes unnoticed, and one before it hides the help.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments, THostLookup& lookup) {
    TCommandLine result;
    bool optionsEnded = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        // The program takes no plain arguments, so "--" may only come last; whatever follows it is
        // a mistake, even a known option.
        if (optionsEnded) {
            return Failure(ValueLine("unerwartetes Argument ", argument, ""));
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "-h" || argument == "--help") {
            // A fresh result, so that options read before --help are not passed on with it.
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
            result.Options.Bind = BindChoice(*value);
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
        if (TakeValue("--serial", arguments, index, value)) {
            if (!value || value->empty()) {
                return Failure("--serial braucht ein Gerät, zum Beispiel --serial /dev/ttyUSB0");
            }
            result.Options.Serial = value;
            continue;
        }
        if (TakeValue("--baud", arguments, index, value)) {
            if (!value) {
                return Failure("--baud braucht eine Baudrate, zum Beispiel --baud 9600");
            }
            if (const auto mistake = BaudMistake(*value)) {
                return Failure(*mistake);
            }
            result.Options.Baud = value;
            continue;
        }
        if (TakeValue("--workouts", arguments, index, value)) {
            if (!value || value->empty()) {
                return Failure("--workouts braucht einen Ordner, zum Beispiel --workouts "
                               "~/Trainings");
            }
            // Taken as it stands now: the program's working folder is no concern of the files.
            std::error_code noWorkingFolder;
            // In /home/user, the value ../a/./b becomes /home/a/b; links are not followed. The
            // error code keeps a deleted working folder from throwing, and the value then stays as
            // typed.
            const std::filesystem::path absolute =
                std::filesystem::absolute(*value, noWorkingFolder);
            result.Options.Workouts =
                noWorkingFolder ? *value : absolute.lexically_normal().string();
            continue;
        }
        if (argument == "--no-workouts") {
            result.Options.NoWorkouts = true;
            continue;
        }
        // The bare flags were handled above. Without this, --start=yes would be reported as an
        // unknown option, though only its value is wrong.
        for (const char* flag : {"--start", "--no-workouts"}) {
            if (argument.rfind(std::string(flag) + "=", 0) == 0) {
                return Failure(std::string(flag) + " nimmt keinen Wert");
            }
        }
        // A lone "-" is no option and falls through to the unexpected arguments, like any plain
        // word.
        if (argument.size() > 1 && argument.front() == '-') {
            return Failure(ValueLine("unbekannte Option ", argument, ""));
        }
        return Failure(ValueLine("unerwartetes Argument ", argument, ""));
    }
    // Has to wait for the end of the loop, because --serial may come after the workout options.
    if (const auto mistake = WorkoutsMistake(result.Options)) {
        return Failure(*mistake);
    }
    // Last, so that the host is looked up only for a call that is otherwise fine.
    if (result.Options.Bind && *result.Options.Bind != Localhost &&
        !MayBeOffered(*result.Options.Bind)) {
        return Failure(RefusedBindText(*result.Options.Bind, OfferedAddresses(lookup)));
    }
    return result;
}

// QT_QPA_PLATFORM counts as a display because it may name a platform such as offscreen, which
// needs no screen.
std::optional<TCommandLine> MissingDisplay(const TEnvironment& environment) {
    if (IsSet(environment, "DISPLAY") || IsSet(environment, "WAYLAND_DISPLAY") ||
        IsSet(environment, "QT_QPA_PLATFORM")) {
        return std::nullopt;
    }
    TCommandLine result;
    result.ExitCode = UsageError;
    result.Message = "quorvane: kein Bildschirm: weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt\n" +
                     NoDisplayWayOut;
    return result;
}

TCommandLine UnreachableDisplay(const TEnvironment& environment) {
    std::string named;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (IsSet(environment, name)) {
            // Joins the variables that are set into one text, for example "DISPLAY=:5,
            // QT_QPA_PLATFORM=xcb".
            named += (named.empty() ? "" : ", ") + std::string(name) + "=" + environment(name);
        }
    }
    TCommandLine result;
    result.ExitCode = UsageError;
    const std::string lead = "quorvane: kein Bildschirm erreichbar";
    // The variables get the columns that the lead and the brackets leave on the first line. With
    // none set, the brackets go as well.
    result.Message =
        lead +
        (named.empty() ? std::string()
                       : " (" + Shortened(named, TerminalColumns - Columns(lead + " ()")) + ")") +
        "\n" + NoDisplayWayOut;
    return result;
}

// The numbers and folders in this text are written out by hand: the range of rates does not follow
// BaudRates, the 120 s do not follow the limit given to WaitForBindAddress, and the folders repeat
// what WorkoutFolderOf builds. A change there has to be made here too.
std::string StartOptionsHelp() {
    return "Aufruf: quorvane [OPTION …]\n"
           "\n"
           "Stellt die Crosstrainer-Anzeige im Netzwerk bereit. Ohne Optionen öffnet sich\n"
           "das Fenster wie gewohnt; mit ihnen füllt es seine Felder selbst und startet\n"
           "auf Wunsch gleich den Server.\n"
           "\n"
           "  --bind ADRESSE   „IP-Adresse“ wählen: localhost (auch 127.0.0.1) oder eine\n"
           "                   Adresse dieses Rechners; fehlt sie noch, wartet quorvane\n"
           "                   bis zu 120 s auf sie, etwa auf ein spätes Netzwerk\n"
           "  --port PORT      „Service-Nr.“ eintragen: 0 bis 65535 oder ein Dienstname\n"
           "  --start          den Server starten, als wäre „Start“ gedrückt\n"
           "  --serial GERÄT   die Trainingswerte von einem Mikrocontroller an GERÄT lesen,\n"
           "                   etwa /dev/ttyUSB0, statt sie zu simulieren\n"
           "  --baud RATE      „Baud Rate“ wählen, eine ihrer Raten: 110 bis 921600\n"
           "  --workouts ORDNER\n"
           "                   mit --serial die Trainings in ORDNER ablegen statt in\n"
           "                   ~/.local/share/quorvane/workouts/ (ist XDG_DATA_HOME\n"
           "                   gesetzt: $XDG_DATA_HOME/quorvane/workouts/)\n"
           "  --no-workouts    mit --serial keine Trainings aufzeichnen\n"
           "  -h, --help       diese Hilfe zeigen und beenden\n"
           "  --               Ende der Optionen\n"
           "\n"
           "Das Fenster braucht einen Bildschirm (DISPLAY oder WAYLAND_DISPLAY); ohne einen\n"
           "läuft es unter einem eigenen X-Server: xvfb-run -a quorvane [OPTION …]\n"
           "\n"
           "Mit --serial legt quorvane jedes Training als TCX-Datei ab, ohne dass die\n"
           "Anzeige offen sein muss; sie zeigt die bisherigen Trainings.\n"
           "\n"
           "Beispiel: quorvane --bind localhost --port 80 --start\n"
           "Mit Gerät: quorvane --serial /dev/ttyUSB0 --port 80 --start\n";
}

// An address that is not offered leaves the selection as it was and does not keep the port and the
// rate from being filled in. The message is returned at the end, and the caller decides what
// follows.
std::optional<std::string> FillStartOptions(TFormMain& window, const TStartOptions& options) {
    std::optional<std::string> mistake;
    if (options.Bind && !window.SelectAddress(BindChoice(*options.Bind))) {
        mistake =
            MistakeText(RefusedBindText(BindChoice(*options.Bind), window.OfferedAddresses()));
    }
    if (options.Port) {
        window.SetPortText(*options.Port);
    }
    if (options.Baud) {
        window.SelectBaudRate(*options.Baud);
    }
    return mistake;
}

std::string WorkoutFolderOf(const TStartOptions& options, const TEnvironment& environment) {
    // An empty folder name stands for recording nothing. This comes first, so --no-workouts wins
    // over any folder from the environment.
    if (!options.Serial || options.NoWorkouts) {
        return {};
    }
    if (options.Workouts) {
        return *options.Workouts;
    }
    const char* dataHome = environment("XDG_DATA_HOME");
    // The XDG rules ask for an absolute path, so a relative one is passed over as if the variable
    // were not set.
    if (dataHome != nullptr && *dataHome == '/') {
        return std::string(dataHome) + "/quorvane/workouts";
    }
    const char* home = environment("HOME");
    // With HOME=/home/user this gives /home/user/.local/share/quorvane/workouts.
    return std::string(home != nullptr ? home : "") + "/.local/share/quorvane/workouts";
}

TEnvironment ProcessEnvironment() {
    return [](const char* name) -> const char* {
        const char* value = std::getenv(name);
        // Only HOME has a substitute, used when it is unset or empty. Other names get what getenv
        // gives, null included, so callers must test for null.
        if (std::string_view(name) != "HOME" || (value != nullptr && *value != '\0')) {
            return value;
        }
        // The password database's entry stays valid until the next call of getpwuid, which
        // this program makes nowhere else.
        const passwd* user = ::getpwuid(::getuid());
        // Null when the user has no entry in the password database.
        return user != nullptr ? user->pw_dir : nullptr;
    };
}

void ApplySerialOption(TFormMainServices& services, const TStartOptions& options,
                       const TEnvironment& environment) {
    // Without --serial the device already in the services is left alone, whereas the workout
    // folder below is written in either case and is then empty.
    if (options.Serial) {
        services.SerialDevice = *options.Serial;
    }
    services.WorkoutFolder = WorkoutFolderOf(options, environment);
}

void PressStartIfAsked(TFormMain& window, const TStartOptions& options) {
    // Kept apart from filling the fields, so that a caller holding a message from FillStartOptions
    // can leave the press out.
    if (options.Start) {
        window.PressStart();
    }
}

std::unique_ptr<TAddressWait>
WaitForBindAddress(TFormMain& window, const TStartOptions& options, std::chrono::milliseconds limit,
                   std::function<void(const std::string& message)> givenUp) {
    // Without --bind the wait is for localhost.
    const std::string choice = BindChoice(options.Bind.value_or(Localhost));
    return std::make_unique<TAddressWait>(
        window, QString::fromStdString(choice), limit,
        [&window, choice, start = options.Start] {
            // Selected before the press, as the server would otherwise be started with the item
            // chosen until then.
            window.SelectAddress(choice);
            if (start) {
                window.PressStart();
            }
        },
        [&window, choice, limit, givenUp = std::move(givenUp)] {
            // The choices are read only now, so the message lists what the window offers at the
            // end of the wait, not at its beginning.
            givenUp(MistakeText(NeverOfferedText(choice, window.OfferedAddresses(), limit)));
        });
}
