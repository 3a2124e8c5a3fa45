#include "tools/device-sim/TDeviceSim.h"

#include "tools/device-sim/TBabble.h"
#include "tools/device-sim/TRecordText.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::chrono::milliseconds BabbleTime{3000};
constexpr std::size_t ShownCommandBytes = 40;

// A typed line as it may be shown back: control bytes as '?', cut short without splitting a
// UTF-8 sequence.
std::string Printable(std::string_view line) {
    if (line.size() > ShownCommandBytes) {
        std::size_t cut = ShownCommandBytes;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        line = line.substr(0, cut);
    }
    std::string shown;
    for (const char byte : line) {
        const auto value = static_cast<unsigned char>(byte);
        shown += value < 0x20 || value == 0x7F ? '?' : byte;
    }
    return shown;
}

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

} // namespace

TDeviceSim::TDeviceSim(TSimOptions options) : FOptions(std::move(options)) {}

int TDeviceSim::Run() {
    Plug();
    FTakt.StartPeriodic(FOptions.FTakt);
    while (!FEnded) {
        std::array<pollfd, 4> watched{{
            {FSignals.Handle(), POLLIN, 0},
            // A negative descriptor is skipped: the input has ended.
            {FInputOpen ? STDIN_FILENO : -1, POLLIN, 0},
            {FTakt.Handle(), POLLIN, 0},
            {FReplug.Handle(), POLLIN, 0},
        }};
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        if (watched[0].revents != 0) {
            if (const std::optional<int> signal = FSignals.TakeSignal()) {
                Unplug();
                Say(std::string(SignalName(*signal)) + ": Ende, " + FOptions.FPath + " entfernt");
                FEnded = true;
                break;
            }
        }
        if (watched[1].revents != 0) {
            ReadCommands();
        }
        if (FEnded) {
            break;
        }
        if (watched[2].revents != 0) {
            SendRecord();
        }
        if (watched[3].revents != 0 && FReplug.TakeExpiries() > 0) {
            Plug();
        }
    }
    return 0;
}

void TDeviceSim::Plug() {
    FTerminal.emplace();
    FLink.emplace(FOptions.FPath, FTerminal->SlaveName());
    FReaderAttached = false;
    FDropping = false;
    Say("Gerät bereit: " + FOptions.FPath + " -> " + FTerminal->SlaveName());
}

void TDeviceSim::Unplug() {
    FLink.reset();
    FTerminal.reset();
}

void TDeviceSim::ReadCommands() {
    std::array<char, 4096> bytes{};
    const ssize_t count = ::read(STDIN_FILENO, bytes.data(), bytes.size());
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (count > 0) {
        for (const std::string& line :
             FInput.Take(std::string_view(bytes.data(), static_cast<std::size_t>(count)))) {
            Obey(line);
            if (FEnded) {
                return;
            }
        }
        return;
    }
    // The end of the input, or an input that cannot be read (a terminal that belongs to
    // another job): no more commands, but the device goes on.
    FInputOpen = false;
    for (const std::string& line : FInput.Finish()) {
        Obey(line);
        if (FEnded) {
            return;
        }
    }
    Say("Keine Befehle mehr (Eingabe zu Ende); das Gerät sendet weiter bis SIGINT oder SIGTERM");
}

void TDeviceSim::Obey(const std::string& line) {
    if (IsBlank(line)) {
        return;
    }
    if (const std::optional<TSimCommand> command = ParseSimCommand(line)) {
        Execute(*command);
    } else {
        Say("Unbekannter Befehl „" + Printable(line) +
            "“: stumm, senden, plappern, trennen oder ende");
    }
}

void TDeviceSim::Execute(TSimCommand command) {
    switch (command) {
    case TSimCommand::Stumm:
        FSilent = true;
        Say("Stumm: keine Daten, bis „senden“ kommt");
        break;
    case TSimCommand::Senden:
        FSilent = false;
        Say("Sende Datensätze");
        break;
    case TSimCommand::Plappern:
        FBabbleBurstsLeft = static_cast<int>(
            (BabbleTime + FOptions.FTakt - std::chrono::milliseconds(1)) / FOptions.FTakt);
        Say("Plappere 3 s lang: kaputte Zeilen zwischen den Datensätzen");
        break;
    case TSimCommand::Trennen:
        if (!FTerminal) {
            Say("Schon getrennt: das Gerät kommt gleich wieder");
            break;
        }
        Unplug();
        FReplug.StartOnce(FOptions.FTrennzeit);
        Say("Getrennt: " + FOptions.FPath + " entfernt, wieder da in " +
            std::to_string(FOptions.FTrennzeit.count()) + " ms");
        break;
    case TSimCommand::Ende:
        Unplug();
        Say("Ende: " + FOptions.FPath + " entfernt");
        FEnded = true;
        break;
    }
}

void TDeviceSim::SendRecord() {
    const std::uint64_t expiries = FTakt.TakeExpiries();
    if (expiries == 0) {
        return;
    }
    // Ticks missed on a busy machine still pass in the workout; only one record goes out.
    FWorkout.Advance(static_cast<long long>(expiries) * FOptions.FTakt * FOptions.FZeitraffer);
    std::string bytes;
    const bool babbling = FBabbleBurstsLeft > 0;
    if (babbling) {
        bytes = BabbleBurst(FBabbleBurstsSent++);
        --FBabbleBurstsLeft;
    }
    bytes += RecordText(FWorkout.Values());
    if (FTerminal) {
        Transmit(bytes);
    }
    if (babbling && FBabbleBurstsLeft == 0) {
        Say("Plappern vorbei: wieder nur gültige Datensätze");
    }
}

void TDeviceSim::Transmit(const std::string& bytes) {
    FTerminal->DiscardReaderInput();
    const bool attached = FTerminal->ReaderAttached();
    if (attached != FReaderAttached) {
        FReaderAttached = attached;
        FDropping = false;
        if (attached) {
            Say("Ein Programm liest das Gerät");
        } else {
            FTerminal->DiscardUnreadOutput();
            Say("Kein Programm liest das Gerät mehr; was es sendet, geht verloren");
        }
    }
    if (!attached || FSilent) {
        return;
    }
    const bool fits = FTerminal->WriteWhatFits(bytes) == bytes.size();
    if (fits == FDropping) {
        FDropping = !fits;
        Say(fits ? "Der Leser nimmt wieder alles an"
                 : "Terminal voll: der Leser liest nicht, Bytes gehen verloren");
    }
}

void TDeviceSim::Say(std::string_view line) const {
    // A closed standard output must not stop the device: errors are ignored (SIGPIPE is too).
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
