#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Measures one answer as its bytes arrive: how many there are and, for an answer with a status
// line, how many follow the head's empty line. An answer without a status line (the training
// data) is all body. Only the first bytes are kept, to find the head's end. Not thread safe.
class TAnswerMeter {
public:
    static constexpr std::size_t MaxHeadBytes = 16 * 1024;

    void Add(const char* data, std::size_t size);

    std::uint64_t TotalBytes() const { return FTotal; }
    // The body's length; nothing when the answer has a status line whose head never ended.
    std::optional<std::uint64_t> BodyBytes() const;

private:
    void Classify();

    std::string FHead;
    std::uint64_t FTotal = 0;
    bool FClassified = false;
    // Set once classified: the bytes before the body, or nothing for a head without an end.
    std::optional<std::uint64_t> FHeadLength;
};
