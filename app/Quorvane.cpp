#include "app/TAddressWait.h"
#include "app/TCloseOnSignal.h"
#include "app/TFormMain.h"
#include "app/TQtStartGuard.h"
#include "app/TQtTranslation.h"
#include "app/TStartOptions.h"
#include "common/TSystemHostLookup.h"

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

int Finish(const TCommandLine& outcome) {
    (*outcome.ExitCode == 0 ? std::cout : std::cerr) << outcome.Message;
    return *outcome.ExitCode;
}

} // namespace

int main(int argc, char* argv[]) {
    TCloseOnSignal::BlockEndSignals();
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
    // A display that is named but cannot be reached is only found by Qt, which would abort.
    TQtStartGuard unreachableDisplay(
        UnreachableDisplay([](const char* name) { return std::getenv(name); }).Message);
    QApplication application(qtArgc, qtArgv);
    unreachableDisplay.Release();
    // The regional settings are the user's; Qt has set the C locale from the environment.
    std::setlocale(LC_ALL, "");
    // No application display name: Qt would append it to every window title.
    LoadQtGermanTranslation(application);
    TFormMainServices services = TFormMainServices::System();
    ApplySerialOption(services, commandLine.Options, ProcessEnvironment());
    TFormMain FormMain(std::move(services));
    const TCloseOnSignal closeOnSignal(FormMain);
    // An address of --bind that is not there yet is waited for: at login the network often
    // comes a few seconds after the window.
    std::unique_ptr<TAddressWait> addressWait;
    if (FillStartOptions(FormMain, commandLine.Options)) {
        // Also for the session's log, where an unattended start leaves its traces.
        std::cerr << "quorvane: warte bis zu " << BindAddressWaitLimit.count() << " s auf Adresse "
                  << *commandLine.Options.Bind << " …" << std::endl;
        addressWait = WaitForBindAddress(FormMain, commandLine.Options, BindAddressWaitLimit,
                                         [](const std::string& message) {
                                             std::cerr << message;
                                             QApplication::exit(2);
                                         });
    }
    FormMain.show();
    if (!addressWait) {
        PressStartIfAsked(FormMain, commandLine.Options);
    }
    return QApplication::exec();
}
