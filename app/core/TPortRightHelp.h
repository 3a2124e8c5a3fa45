#pragma once

#include <string>

// Where the event log sends an operator whom the system refused a port below 1024: installed,
// to the manual page, which the package carries and whose section PORT 80 says how to allow it;
// run from its build, to the README of the source tree.
enum class TPortRightHelp { Readme, ManualPage };

// Where the manual page lies when it is installed beside the program in `programFolder` (with its
// trailing '/'), as the package and `cmake --install` lay them out.
std::string InstalledManualPage(const std::string& programFolder);

// ManualPage when the manual page is installed beside the program, Readme otherwise.
TPortRightHelp PortRightHelpFor(const std::string& programFolder);
