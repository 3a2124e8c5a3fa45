#include "serial/TApdComPort.h"

#include <atomic>

namespace {

std::atomic<int> liveComPorts{0};

} // namespace

TApdComPort::TApdComPort() {
    ++liveComPorts;
}

TApdComPort::~TApdComPort() {
    --liveComPorts;
}

int TApdComPort::LiveCount() {
    return liveComPorts.load();
}
