#pragma once

#include "TBoardRecord.h"
#include "TBoardTerminal.h"
#include "TChildProcess.h"
#include "TTemporaryFolder.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The firmware that goes onto the board, on the simulated board of quorvane_board_sim.
inline std::vector<std::string> BoardSimCommand(const std::string& link) {
    return {QUORVANE_BOARD_SIM, "--elf", QUORVANE_FIRMWARE_ELF, "--pty", link, "--power-on-open"};
}

// The simulated board taken through `steps` (see quorvane_board_sim --help), as fast as the test
// reads: its first `count` records from the moment the terminal is opened, the start line
// included as a record without lines.
inline std::vector<TBoardRecord> RecordsOf(const std::vector<std::string>& steps, std::size_t count,
                                           std::string* raw = nullptr) {
    using namespace std::chrono_literals;
    TTemporaryFolder folder;
    const std::string link = folder.Path() / "board";
    std::vector<std::string> command = BoardSimCommand(link);
    command.insert(command.end(), steps.begin(), steps.end());
    TChildProcess board(command);
    const auto ready = board.ReadLine(60s);
    EXPECT_TRUE(ready && ready->starts_with("pty /dev/pts/")) << "the harness did not start";
    if (!ready) {
        return {};
    }
    TBoardTerminal terminal(link);
    EXPECT_TRUE(terminal.Opened()) << link;
    std::vector<TBoardRecord> records = terminal.ReadRecords(count, 60s);
    EXPECT_EQ(records.size(), count) << "the board fell silent";
    if (raw != nullptr) {
        *raw = terminal.Raw();
    }
    // Ended cleanly, which under the sanitizers also means without a finding.
    EXPECT_EQ(board.Stop(), 0) << "quorvane_board_sim";
    return records;
}

// The index of the first record from `from` on for which `holds` is true; records.size() if none.
template <typename TPredicate>
std::size_t FirstWhere(const std::vector<TBoardRecord>& records, std::size_t from,
                       TPredicate holds) {
    for (std::size_t i = from; i < records.size(); ++i) {
        if (holds(records[i])) {
            return i;
        }
    }
    return records.size();
}

inline int Turns(const TBoardRecord& record) {
    return record.Has("Umdrehungen") ? std::stoi(record["Umdrehungen"]) : -1;
}
