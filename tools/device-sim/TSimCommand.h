#pragma once

#include <optional>
#include <string_view>

// What a person or a test tells the simulator on its standard input.
enum class TSimCommand { Stumm, Senden, Plappern, Trennen, Ende };

// The command that a line names: the word alone, blanks around it and upper case allowed.
// Nothing for any other line. Pure function.
std::optional<TSimCommand> ParseSimCommand(std::string_view line);
