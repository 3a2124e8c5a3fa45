#include "serial/TBlockSerial.h"

#include <atomic>

namespace {

std::atomic<int> liveBlockSerials{0};

} // namespace

TBlockSerial::TBlockSerial() {
    ++liveBlockSerials;
}

TBlockSerial::~TBlockSerial() {
    --liveBlockSerials;
}

int TBlockSerial::LiveCount() {
    return liveBlockSerials.load();
}
