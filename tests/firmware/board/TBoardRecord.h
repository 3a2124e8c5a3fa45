#pragma once

#include <map>
#include <string>
#include <vector>

// One record as the board sent it: the lines up to an empty line. A record without lines is
// the line end the board sends first after every start; a torn one holds a line without ';',
// the tail of a line that a reset cut off.
struct TBoardRecord {
    std::map<std::string, std::string> Values;
    std::vector<std::string> Lines;
    bool Torn = false;

    bool Has(const std::string& key) const { return Values.count(key) != 0; }
    std::string operator[](const std::string& key) const {
        const auto found = Values.find(key);
        return found == Values.end() ? std::string() : found->second;
    }
};

// Splits text at CR LF into records; what follows the last empty line stays in `rest`.
inline std::vector<TBoardRecord> SplitRecords(std::string& rest) {
    std::vector<TBoardRecord> records;
    TBoardRecord current;
    std::size_t consumed = 0;
    for (std::size_t start = 0, end; (end = rest.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        const std::string line = rest.substr(start, end - start);
        if (line.empty()) {
            records.push_back(std::move(current));
            current = TBoardRecord{};
            consumed = end + 2;
            continue;
        }
        current.Lines.push_back(line);
        const std::size_t separator = line.find(';');
        if (separator == std::string::npos) {
            current.Torn = true;
        } else {
            current.Values[line.substr(0, separator)] = line.substr(separator + 1);
        }
    }
    rest.erase(0, consumed);
    return records;
}
