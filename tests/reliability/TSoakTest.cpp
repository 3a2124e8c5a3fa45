#include "http/fixtures/TRawConnection.h"
#include "http/fixtures/TTempFolder.h"
#include "reliability/fixtures/TOpenDescriptors.h"
#include "reliability/fixtures/TWatchedServer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

const std::string Ok = "HTTP/1.1 200 OK\r\n\r\n";
constexpr int ClientThreads = 4;
constexpr int RequestsPerThread = 500;

std::string LargeBytes() {
    std::string bytes(256 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    }
    return bytes;
}

// Two identical document roots, which the test swaps while requests run, as the operator may
// choose another folder meanwhile; a secret beside them that no request may reach.
class TSoakSite {
public:
    TSoakSite() {
        for (const char* root : {"htdocs", "htdocs2"}) {
            FFolder.WriteFile(std::string(root) + "/small.txt", "klein");
            FFolder.WriteFile(std::string(root) + "/page.html",
                              "\xEF\xBB\xBF<p>a</p>\n<p>b</p>\r<p>c</p>");
            FFolder.WriteFile(std::string(root) + "/large.bin", LargeBytes());
            FFolder.MakeFolder(std::string(root) + "/folder");
        }
        FFolder.WriteFile("secret.txt", "secret");
    }

    std::string Root(int which) const {
        return FFolder.Path() + (which == 0 ? "/htdocs" : "/htdocs2");
    }

private:
    TTempFolder FFolder;
};

enum class TKind {
    SmallFile,
    HtmlPage,
    LargeFile,
    TrainingData,
    MissingFile,
    Traversal,
    Garbage,
    OverLongLine,
    ResetMidResponse,
    ResetMidRequest,
    CloseAtOnce,
};
constexpr std::array AllKinds{TKind::SmallFile,       TKind::HtmlPage,     TKind::LargeFile,
                              TKind::TrainingData,    TKind::MissingFile,  TKind::Traversal,
                              TKind::Garbage,         TKind::OverLongLine, TKind::ResetMidResponse,
                              TKind::ResetMidRequest, TKind::CloseAtOnce};

// Paths that would name something outside the document root, or something else than they show.
const std::array<std::string, 10> TraversalPaths{
    "/../secret.txt",
    "/..",
    "/folder/../../secret.txt",
    "/....//secret.txt",
    "../secret.txt",
    "/..\\secret.txt",
    "/C:/secret.txt",
    std::string("/small.txt\0.png", 15),
    "/%2e%2e/secret.txt",
    "/folder",
};

bool IsTrainingAnswer(const std::string& answer) {
    const auto lines = std::ranges::count(answer, '\n');
    return answer.starts_with("Trainingzeit;") && answer.ends_with("\r\n\r\n") &&
           answer.find("\r\nTempo;7,1\r\nEnergie;") != std::string::npos &&
           answer.find("\r\nPuls;92\r\nStatuszeile1;") != std::string::npos &&
           (lines == 7 || lines == 8);
}

// Bytes that hold no line beginning with "GET", so that they never make a request.
std::string GarbageBytes(std::mt19937& random) {
    std::string bytes(std::uniform_int_distribution<std::size_t>(1, 3000)(random), '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
        if (byte == 'G') {
            byte = 'g';
        }
    }
    return bytes;
}

// What the requests of one client thread saw that they should not have, and how many of them
// should have been logged as a path that is not empty and as a missing file.
struct TClientReport {
    std::vector<std::string> Faults;
    int PathLines = 0;
    int MissingLines = 0;
};

class TSoakClient {
public:
    TSoakClient(std::uint16_t port, int seed) : FPort(port), FRandom(seed) {}

    void Request(TKind kind, int round) {
        switch (kind) {
        case TKind::SmallFile:
            Expect("small file", Exchange(FPort, "GET /small.txt HTTP/1.1\r\nHost: x\r\n\r\n"),
                   Ok + "klein", 1, 0);
            return;
        case TKind::HtmlPage:
            Expect("page", Exchange(FPort, "GET /page.html HTTP/1.1\r\n\r\n"),
                   Ok + "<p>a</p>\r\n<p>b</p>\r\n<p>c</p>\r\n\r\n", 1, 0);
            return;
        case TKind::LargeFile:
            Expect("large file", Exchange(FPort, "GET /large.bin HTTP/1.1\r\n\r\n"),
                   Ok + LargeBytes(), 1, 0);
            return;
        case TKind::TrainingData: {
            const std::string answer = Exchange(FPort, "GET /data.mc?t=5 HTTP/1.1\r\n\r\n");
            if (!IsTrainingAnswer(answer)) {
                Fault("training data: " + answer);
            }
            ++FReport.PathLines;
            return;
        }
        case TKind::MissingFile:
            Expect("missing file", Exchange(FPort, "GET /missing.txt HTTP/1.1\r\n\r\n"), "", 1, 1);
            return;
        case TKind::Traversal: {
            const std::string& path = TraversalPaths[round % TraversalPaths.size()];
            Expect("traversal " + path, Exchange(FPort, "GET " + path + " HTTP/1.1\r\n\r\n"), "", 1,
                   1);
            return;
        }
        case TKind::Garbage:
            Expect("garbage",
                   Exchange(FPort, GarbageBytes(FRandom), TAfterRequest::ShutdownSending), "", 0,
                   1);
            return;
        case TKind::OverLongLine:
            RequestOverLongLine(round);
            return;
        case TKind::ResetMidResponse: {
            TRawConnection connection(FPort);
            connection.Send("GET /large.bin HTTP/1.1\r\n\r\n");
            if (!connection.ReadAtLeast(4096).starts_with(Ok)) {
                Fault("large file before the reset");
            }
            connection.Reset();
            ++FReport.PathLines;
            return;
        }
        case TKind::ResetMidRequest: {
            // Whether the server reads the partial line before it sees the reset is up to the
            // timing; either way it reads no path and answers nothing.
            TRawConnection connection(FPort);
            connection.Send("GET /small.txt HT");
            connection.Reset();
            ++FReport.MissingLines;
            return;
        }
        case TKind::CloseAtOnce:
            TRawConnection(FPort).Close();
            ++FReport.MissingLines;
            return;
        }
    }

    const TClientReport& Report() const { return FReport; }

private:
    void RequestOverLongLine(int round) {
        const std::string filler(70 * 1024, 'x');
        if (round % 2 == 0) {
            // Reading ends at the line over the limit; the GET line before it counts.
            Expect("header line over the limit",
                   Exchange(FPort, "GET /small.txt HTTP/1.1\r\nX-Long: " + filler +
                                       "\r\nGET /missing.txt HTTP/1.1\r\n\r\n"),
                   Ok + "klein", 1, 0);
        } else {
            // The request line is cut at the limit, before its "HTTP": an empty path.
            Expect("request line over the limit",
                   Exchange(FPort, "GET /" + filler + " HTTP/1.1\r\n\r\n"), "", 0, 1);
        }
    }

    void Expect(const std::string& what, const std::string& answer, const std::string& expected,
                int pathLines, int missingLines) {
        if (answer != expected) {
            Fault(what + ": " + std::to_string(answer.size()) + " bytes, not the " +
                  std::to_string(expected.size()) + " expected");
        }
        FReport.PathLines += pathLines;
        FReport.MissingLines += missingLines;
    }

    void Fault(std::string text) {
        // A few are enough to see what went wrong.
        if (FReport.Faults.size() < 5) {
            FReport.Faults.push_back(std::move(text));
        }
    }

    std::uint16_t FPort;
    std::mt19937 FRandom;
    TClientReport FReport;
};

// Does what the window's thread does while requests run: advances the training values on every
// tick and now and then points the server at another document root with the same files.
class TOperator {
public:
    TOperator(TWatchedServer& server, const TSoakSite& site)
        : FThread([&server, &site](std::stop_token stop) {
              std::mutex lock;
              std::condition_variable_any tick;
              for (int ticks = 0; !stop.stop_requested(); ++ticks) {
                  {
                      std::unique_lock guard(lock);
                      tick.wait_for(guard, stop, 1ms, [] { return false; });
                  }
                  server.Training().AdvanceTraining();
                  if (ticks % 10 == 0) {
                      server.SetDocumentRoot(site.Root(ticks / 10 % 2) + "/");
                  }
              }
          }) {}

private:
    std::jthread FThread;
};

} // namespace

// Several clients send a mix of good, bad and hostile requests at once while the operator's
// thread changes the state the workers read. Every answer must be what it should be, every
// request must leave its log lines and nothing may stay open.
TEST(TSoakTest, MixedAndHostileRequestsFromSeveralClientsLeaveNothingBehind) {
    const TSoakSite site;
    const std::size_t descriptorsBefore = OpenDescriptors();
    std::vector<TClientReport> reports(ClientThreads);
    {
        TReadLimits limits;
        // Long enough for any request sent at once on a loaded machine; the garbage requests end
        // with the client's shutdown rather than with this limit.
        limits.HeadTimeout = 10s;
        TWatchedServer server(site.Root(0) + "/", limits);
        const std::size_t descriptorsServing = OpenDescriptors();
        {
            const TOperator windowThread(server, site);
            std::vector<std::jthread> clients;
            for (int t = 0; t < ClientThreads; ++t) {
                clients.emplace_back([&, t] {
                    TSoakClient client(server.Port(), 1000 + t);
                    for (int i = 0; i < RequestsPerThread; ++i) {
                        // Each thread walks the kinds from another place, so that at any moment
                        // different kinds run side by side.
                        const auto kind = (t * 3 + i) % static_cast<int>(AllKinds.size());
                        client.Request(AllKinds[static_cast<std::size_t>(kind)],
                                       i / static_cast<int>(AllKinds.size()));
                    }
                    reports[static_cast<std::size_t>(t)] = client.Report();
                });
            }
        }

        int pathLines = 0;
        int missingLines = 0;
        for (const auto& report : reports) {
            for (const auto& fault : report.Faults) {
                ADD_FAILURE() << fault;
            }
            pathLines += report.PathLines;
            missingLines += report.MissingLines;
        }
        ASSERT_TRUE(server.RunsEnded().WaitFor(ClientThreads * RequestsPerThread));
        EXPECT_EQ(server.RunsBegun().Value(), ClientThreads * RequestsPerThread);

        const auto lines = server.Log().Lines();
        const auto isPathLine = [](const TRecordedLine& line) {
            return line.Severity == 0 && line.Text.starts_with("Pfad: ");
        };
        const auto isMissingLine = [](const TRecordedLine& line) {
            return line.Severity == 255 && line.Text.starts_with("Datei nicht gefunden: ");
        };
        EXPECT_TRUE(std::ranges::all_of(
            lines, [&](const auto& line) { return isPathLine(line) || isMissingLine(line); }));
        // A reset in the middle of a request line may or may not leave an empty path.
        EXPECT_EQ(
            std::ranges::count_if(
                lines, [&](const auto& line) { return isPathLine(line) && line.Text != "Pfad: "; }),
            pathLines);
        EXPECT_EQ(std::ranges::count_if(lines, isMissingLine), missingLines);

        EXPECT_TRUE(WaitForOpenDescriptors(descriptorsServing))
            << "open: " << OpenDescriptors() << ", expected " << descriptorsServing;
    }
    EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
}
