#pragma once

#include <string>

// The folder of a program file: its path up to and including the last '/', so that a file name
// can be appended directly ("/usr/bin/quorvane" gives "/usr/bin/", "/quorvane" gives "/").
// A path without any '/' has no folder and gives "". Thread safe.
std::string FolderOf(const std::string& programPath);

// The folder of this program's own file, from /proc/self/exe (links resolved), with its
// trailing '/'; "" when the link cannot be read. Thread safe.
std::string ProgramFolder();
