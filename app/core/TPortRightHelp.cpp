/*
 * Picks the help by looking on disk for the manual page, at a path joined without adding a
 * separator.
 */
#include "app/core/TPortRightHelp.h"

#include <sys/stat.h>

std::string InstalledManualPage(const std::string& programFolder) {
    return programFolder + QUORVANE_MANUAL_FROM_PROGRAM;
}

TPortRightHelp PortRightHelpFor(const std::string& programFolder) {
    struct stat status {};
    // A failing stat, whatever its cause, gives Readme.
    const bool installed = !programFolder.empty() &&
                           ::stat(InstalledManualPage(programFolder).c_str(), &status) == 0 &&
                           S_ISREG(status.st_mode);
    return installed ? TPortRightHelp::ManualPage : TPortRightHelp::Readme;
}
