/*
 * Collects the start of an answer until it can tell where the body begins, then drops those bytes
 * and merely counts, so the body's length is a subtraction.
 */
#include "bench/TAnswerMeter.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view StatusLineStart = "HTTP/";
constexpr std::string_view HeadEnd = "\r\n\r\n";

} // namespace

void TAnswerMeter::Add(const char* data, std::size_t size) {
    FTotal += size;
    if (FClassified) {
        return;
    }
    // FHead never exceeds MaxHeadBytes, so the subtraction cannot wrap; bytes beyond it are
    // counted but not kept.
    FHead.append(data, std::min(size, MaxHeadBytes - FHead.size()));
    Classify();
}

void TAnswerMeter::Classify() {
    if (FHead.size() < StatusLineStart.size()) {
        return;
    }
    if (!FHead.starts_with(StatusLineStart)) {
        FClassified = true;
        FHeadLength = 0;
    } else if (const auto end = FHead.find(HeadEnd); end != std::string::npos) {
        FClassified = true;
        // A head of "HTTP/1.1 200 OK" and the empty line takes 15 + 4 = 19 bytes, so 100 bytes in
        // total leave a body of 81.
        FHeadLength = end + HeadEnd.size();
    } else if (FHead.size() >= MaxHeadBytes) {
        FClassified = true;
        FHeadLength.reset();
    }
    if (FClassified) {
        FHead = std::string();
    }
}

std::optional<std::uint64_t> TAnswerMeter::BodyBytes() const {
    if (FClassified) {
        if (!FHeadLength) {
            return std::nullopt;
        }
        return FTotal - *FHeadLength;
    }
    // Too short to tell, or a status line whose head has not ended.
    if (FHead.size() >= StatusLineStart.size()) {
        return std::nullopt;
    }
    return FTotal;
}
