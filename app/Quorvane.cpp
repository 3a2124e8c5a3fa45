#include "app/TFormMain.h"
#include "app/TQtTranslation.h"
#include "app/TStartOptions.h"

#include <QApplication>
#include <clocale>
#include <iostream>

int main(int argc, char* argv[]) {
    // Read before Qt opens the display, so that --help and mistakes need none.
    const TCommandLine commandLine = ParseCommandLine({argv + 1, argv + argc});
    if (commandLine.ExitCode) {
        (*commandLine.ExitCode == 0 ? std::cout : std::cerr) << commandLine.Message;
        return *commandLine.ExitCode;
    }
    // Qt is given the program name alone: the options above are the program's own.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    // The regional settings are the user's; Qt has set the C locale from the environment.
    std::setlocale(LC_ALL, "");
    // No application display name: Qt would append it to every window title.
    LoadQtGermanTranslation(application);
    TFormMain FormMain;
    if (const auto mistake = FillStartOptions(FormMain, commandLine.Options)) {
        std::cerr << *mistake;
        return 2;
    }
    FormMain.show();
    PressStartIfAsked(FormMain, commandLine.Options);
    return QApplication::exec();
}
