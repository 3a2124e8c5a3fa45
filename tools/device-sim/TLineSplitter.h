#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Cuts bytes that arrive in pieces into lines ended by LF. A line longer than the limit is kept
// cut to it, so that endless input without line ends cannot grow memory. One thread only.
class TLineSplitter {
public:
    static constexpr std::size_t MaxLineBytes = 200;

    // The lines that `bytes` complete, without their LF.
    std::vector<std::string> Take(std::string_view bytes);
    // The unended last line at the end of the input, if there is one.
    std::vector<std::string> Finish();

private:
    std::string FPartial;
};
