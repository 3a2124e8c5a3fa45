#include "serial/TSerialSettings.h"

namespace {

constexpr int ComPortCount = 40;

} // namespace

std::vector<std::string> ComPortNumbers() {
    std::vector<std::string> numbers;
    numbers.reserve(ComPortCount);
    for (int port = 1; port <= ComPortCount; ++port) {
        numbers.push_back(std::to_string(port));
    }
    return numbers;
}

const std::vector<std::string>& BaudRates() {
    static const std::vector<std::string> rates = {"110",   "300",    "600",    "1200",   "2400",
                                                   "4800",  "9600",   "14400",  "19200",  "38400",
                                                   "57600", "115200", "230400", "460800", "921600"};
    return rates;
}
