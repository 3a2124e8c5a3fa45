#pragma once

#include <QIcon>

// The program's icon, the one the package installs, in the sizes that task bars and window
// switchers ask for. UI thread only.
QIcon ProgramIcon();
