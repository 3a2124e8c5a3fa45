#pragma once

#include <chrono>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

// What one run of the device simulator does. Thread safe: a plain value.
struct TSimOptions {
    // The gap between two records on the line.
    std::chrono::milliseconds FTakt{500};
    // How many times faster than real time the workout runs; the records still come every FTakt.
    int FZeitraffer = 1;
    // How long the device stays unplugged after "trennen".
    std::chrono::milliseconds FTrennzeit{2000};
    // Where the link to the terminal appears.
    std::string FPath;
    bool FHelp = false;
};

// A mistake on the command line; what() is a German sentence for the person who typed it.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads "[--takt MS] [--zeitraffer N] [--trennzeit MS] [--help] [--] PATH", the arguments after
// the program's name; a value may also be joined to its option with '='. With --help nothing
// else is needed. Throws EUsageError.
TSimOptions ParseSimOptions(std::span<char* const> arguments);

// The German help text, every line within 80 columns, ending with a line end.
std::string_view SimHelpText();
