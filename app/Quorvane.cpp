#include "app/TFormMain.h"
#include "app/TQtTranslation.h"
#include "app/TStartOptions.h"
#include "common/TSystemHostLookup.h"

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <iostream>

namespace {

int Finish(const TCommandLine& outcome) {
    (*outcome.ExitCode == 0 ? std::cout : std::cerr) << outcome.Message;
    return *outcome.ExitCode;
}

} // namespace

int main(int argc, char* argv[]) {
    // Read before Qt opens the display, so that --help and mistakes need none; without a display
    // Qt would end the program with its own complaint.
    TSystemHostLookup hostLookup;
    const TCommandLine commandLine = ParseCommandLine({argv + 1, argv + argc}, hostLookup);
    if (commandLine.ExitCode) {
        return Finish(commandLine);
    }
    if (const auto noDisplay = MissingDisplay([](const char* name) { return std::getenv(name); })) {
        return Finish(*noDisplay);
    }
    // Qt is given the program name alone: the options above are the program's own.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    // The regional settings are the user's; Qt has set the C locale from the environment.
    std::setlocale(LC_ALL, "");
    // No application display name: Qt would append it to every window title.
    LoadQtGermanTranslation(application);
    TFormMainServices services = TFormMainServices::System();
    ApplySerialOption(services, commandLine.Options);
    TFormMain FormMain(std::move(services));
    if (const auto mistake = FillStartOptions(FormMain, commandLine.Options)) {
        std::cerr << *mistake;
        return 2;
    }
    FormMain.show();
    PressStartIfAsked(FormMain, commandLine.Options);
    return QApplication::exec();
}
