#include "firmware/sim/TStopRequest.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t StopRequested = 0;

constexpr int StopSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction PreviousActions[3];
struct sigaction PreviousPipeAction;

void RequestStop(int) {
    StopRequested = 1;
}

} // namespace

TStopRequest::TStopRequest() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocked write or sleep returns with EINTR.
    action.sa_flags = 0;
    for (int i = 0; i < 3; ++i) {
        sigaction(StopSignals[i], &action, &PreviousActions[i]);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &PreviousPipeAction);
}

TStopRequest::~TStopRequest() {
    for (int i = 0; i < 3; ++i) {
        sigaction(StopSignals[i], &PreviousActions[i], nullptr);
    }
    sigaction(SIGPIPE, &PreviousPipeAction, nullptr);
}

bool TStopRequest::Requested() const {
    return StopRequested != 0;
}
