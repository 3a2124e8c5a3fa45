// Load generator: clients that each open one connection per request to 127.0.0.1, send a GET and
// read until the server closes. Prints one line of key=value figures: the requests that ended in
// the measuring window (after the warm-up), how many were OK, their rate, latency percentiles and
// throughput, how many took a second or more, and every request sent, warm-up included.
//   quorvane_bench_loadgen --port N --path /P --concurrency N --seconds S [--warm-up S]
//                          [--expect-body BYTES] [--timeout S]
//   quorvane_bench_loadgen --free-port   (prints a loopback port that was free a moment ago)
#include "bench/TLoadRun.h"
#include "bench/TLoopbackListener.h"

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

namespace {

double Milliseconds(std::chrono::nanoseconds duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

void PrintReport(const TLoadReport& report) {
    std::printf("requests=%llu ok=%llu errors=%llu rps=%.1f p50_ms=%.3f p99_ms=%.3f max_ms=%.3f "
                "mib_s=%.1f over_1s=%llu sent=%llu elapsed_s=%.2f",
                static_cast<unsigned long long>(report.Requests),
                static_cast<unsigned long long>(report.Ok),
                static_cast<unsigned long long>(report.Errors()), report.RequestsPerSecond(),
                Milliseconds(report.Latency.P50), Milliseconds(report.Latency.P99),
                Milliseconds(report.Latency.Max), report.MebibytesPerSecond(),
                static_cast<unsigned long long>(report.OkOverOneSecond),
                static_cast<unsigned long long>(report.Sent),
                std::chrono::duration<double>(report.Elapsed).count());
    if (report.Errors() > 0) {
        std::string kinds;
        for (std::size_t i = 0; i < OutcomeCount; ++i) {
            const auto outcome = static_cast<TRequestOutcome>(i);
            if (outcome != TRequestOutcome::Ok && report.ByOutcome[i] > 0) {
                if (!kinds.empty()) {
                    kinds += ',';
                }
                kinds.append(OutcomeName(outcome))
                    .append(":")
                    .append(std::to_string(report.ByOutcome[i]));
            }
        }
        std::printf(" error_kinds=%s", kinds.c_str());
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char* argv[]) {
    try {
        if (argc == 2 && std::string_view(argv[1]) == "--free-port") {
            std::printf("%u\n", static_cast<unsigned>(ListenOnLoopback(0, 1).Port));
            return 0;
        }
        PrintReport(RunLoad(ParseLoadOptions(argc, argv)));
        return 0;
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "%s\nusage: %s %s\n       %s --free-port\n", error.what(), argv[0],
                     LoadOptionsUsage(), argv[0]);
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
