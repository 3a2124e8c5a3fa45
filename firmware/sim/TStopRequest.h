#pragma once

// SIGTERM, SIGINT and SIGHUP ask the harness to end; they interrupt a wait on the terminal or
// the clock rather than restarting it, so that the run loop sees them at once. SIGPIPE is
// ignored. The previous handlers come back when the object goes away.
class TStopRequest {
public:
    TStopRequest();
    ~TStopRequest();
    TStopRequest(const TStopRequest&) = delete;
    TStopRequest& operator=(const TStopRequest&) = delete;

    bool Requested() const;
};
