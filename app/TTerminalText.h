#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Text for a terminal: what the program prints before any window exists keeps every line within
// the 80 columns of a standard terminal, so that nothing wraps in the middle of a word.
constexpr std::size_t TerminalColumns = 80;

// The columns UTF-8 text takes: one per character. Bytes that are no UTF-8 count as one each,
// as a terminal shows each as a replacement character.
std::size_t Columns(const std::string& text);

// `text` when it takes at most `columns` columns (at least 1); otherwise as many of its first
// characters as leave room for a "…" after them.
std::string Shortened(const std::string& text, std::size_t columns);

// `lead` and the items joined by ", ", in lines of at most TerminalColumns columns: where the
// next item would pass the end of a line, it begins a new one, set in under the first item. An
// item is never split.
std::string WrappedList(const std::string& lead, const std::vector<std::string>& items);
