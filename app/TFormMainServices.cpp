/*
 * Fills the services that the window and its core take from outside with the system's real ones;
 * fields not set here, such as the serial device, keep their defaults.
 */
#include "app/TFormMainServices.h"

#include "common/TProgramFolder.h"
#include "common/VelmorGlobal.h"

#include <utility>

TFormMainServices TFormMainServices::System() {
    TFormMainServices services;
    services.HostLookup = std::make_shared<TSystemHostLookup>();
    services.Dialogs = std::make_shared<TQtFormDialogs>();
    services.ShellOpen = [](const std::string& target, TShellOpenFailure onFailure) {
        ::ShellOpen(target, std::move(onFailure));
    };
    services.ProgramFolder = ::ProgramFolder();
    services.RegionalSettings = ReadRegionalSettings();
    services.Clock = NowLocal;
    return services;
}
