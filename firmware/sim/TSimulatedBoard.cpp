#include "firmware/sim/TSimulatedBoard.h"

#include <avr_extint.h>
#include <avr_ioport.h>
#include <avr_uart.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sim_avr.h>
#include <sim_elf.h>
#include <stdexcept>

// simavr's firmware image; its buffers belong to the caller once read.
struct TFirmwareImage {
    elf_firmware_t Image{};

    ~TFirmwareImage() {
        std::free(Image.flash);
        std::free(Image.eeprom);
        std::free(Image.fuse);
        std::free(Image.lockbits);
#if ELF_SYMBOLS
        for (std::uint32_t i = 0; i < Image.symbolcount; ++i) {
            std::free(Image.symbol[i]);
        }
        std::free(Image.symbol);
#endif
    }
};

namespace {

constexpr std::uint32_t BoardHz = 16'000'000;
// At 16 MHz two cycles take 125 ns; kept as that ratio, so that no product leaves 64 bits in
// any workout.
constexpr std::uint64_t CyclesPerStep = 2;
constexpr std::uint64_t NsPerStep = 125;
static_assert(BoardHz / CyclesPerStep * NsPerStep == 1'000'000'000);

// simavr tells what it loads on stdout before a chip exists to hold a log level; only its
// errors are of use here, on stderr, where they do not mix with the harness's own output.
void ErrorsOnly(avr_t*, const int level, const char* format, va_list arguments) {
    if (level <= LOG_ERROR) {
        std::vfprintf(stderr, format, arguments);
    }
}

// Sleep is the firmware's own business here: the caller paces the board, or lets it run free.
void NoSleep(avr_t*, avr_cycle_count_t) {}

avr_irq_t* PortDPin(avr_t* avr, int pin) {
    return avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('D'), pin);
}

// simavr raises a low-level interrupt again on every cycle while its pin stays low, and Debian's
// 1.6 goes on doing so for INT1 after the firmware has chosen edges, at a fraction of the
// board's speed. The firmware uses edges only, so the repetition is turned off; every reset
// turns it on again.
void NoRepeatedLevelInterrupts(avr_t* avr) {
    avr_extint_set_strict_lvl_trig(avr, 0, 0);
    avr_extint_set_strict_lvl_trig(avr, 1, 0);
}

} // namespace

TSimulatedBoard::TSimulatedBoard(const std::string& elfPath)
    : FFirmware(std::make_unique<TFirmwareImage>()) {
    avr_global_logger_set(ErrorsOnly);
    if (elf_read_firmware(elfPath.c_str(), &FFirmware->Image) != 0) {
        throw std::runtime_error("cannot read the firmware " + elfPath);
    }
    FAvr = avr_make_mcu_by_name("atmega328p");
    if (FAvr == nullptr) {
        throw std::runtime_error("simavr does not know the ATmega328P");
    }
    avr_init(FAvr);
    avr_load_firmware(FAvr, &FFirmware->Image);
    FAvr->frequency = BoardHz;
    FAvr->sleep = NoSleep;
    FAvr->log = LOG_ERROR;
    NoRepeatedLevelInterrupts(FAvr);

    // The UART's bytes come to us rather than to simavr's console.
    std::uint32_t flags = 0;
    avr_ioctl(FAvr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    flags &= ~static_cast<std::uint32_t>(AVR_UART_FLAG_STDIO);
    avr_ioctl(FAvr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    avr_irq_register_notify(avr_io_getirq(FAvr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT),
                            CollectByte, this);
    FStartCycle = FAvr->cycle;
}

TSimulatedBoard::~TSimulatedBoard() {
    if (FAvr != nullptr) {
        avr_terminate(FAvr);
        std::free(FAvr);
    }
}

void TSimulatedBoard::Step() {
    const int state = avr_run(FAvr);
    if (state == cpu_Done || state == cpu_Crashed) {
        throw std::runtime_error("the firmware stopped");
    }
}

std::int64_t TSimulatedBoard::Nanoseconds() const {
    return static_cast<std::int64_t>((FAvr->cycle - FStartCycle) * NsPerStep / CyclesPerStep);
}

void TSimulatedBoard::Reset() {
    avr_reset(FAvr);
    NoRepeatedLevelInterrupts(FAvr);
    FStartCycle = FAvr->cycle;
    FDue = nullptr;
    ResyncPins();
}

void TSimulatedBoard::DrivePin(int pin, bool high) {
    const auto bit = static_cast<std::uint8_t>(1U << pin);
    FDrivenMask |= bit;
    FDrivenLevels = static_cast<std::uint8_t>(high ? FDrivenLevels | bit : FDrivenLevels & ~bit);
    // What the port shows on a pin that is an input: the driver, not the pull-up.
    avr_ioport_external_t external{};
    external.name = 'D';
    external.mask = FDrivenMask;
    external.value = FDrivenLevels;
    avr_ioctl(FAvr, AVR_IOCTL_IOPORT_SET_EXTERNAL('D'), &external);
    avr_raise_irq(PortDPin(FAvr, pin), high ? 1 : 0);
}

void TSimulatedBoard::WakeAt(std::int64_t atNs, void (*due)(void*), void* context) {
    FDue = due;
    FDueContext = context;
    const std::uint64_t at = CyclesAt(atNs);
    const std::uint64_t now = FAvr->cycle;
    // simavr takes the delay from now; a timer also ends a stretch of sleep on time.
    avr_cycle_timer_register(FAvr, at > now ? at - now : 0, WakeUp, this);
}

std::string TSimulatedBoard::TakeSent() {
    std::string sent;
    sent.swap(FSent);
    return sent;
}

void TSimulatedBoard::CollectByte(avr_irq_t*, std::uint32_t value, void* self) {
    static_cast<TSimulatedBoard*>(self)->FSent.push_back(static_cast<char>(value & 0xFF));
}

std::uint64_t TSimulatedBoard::WakeUp(avr_t*, std::uint64_t, void* self) {
    auto* board = static_cast<TSimulatedBoard*>(self);
    if (auto* due = board->FDue) {
        board->FDue = nullptr;
        due(board->FDueContext);
    }
    // The callback may have asked for the next wake-up itself.
    return 0;
}

std::uint64_t TSimulatedBoard::CyclesAt(std::int64_t ns) const {
    // Rounded up: at that cycle the board's time has reached `ns`, so what is due there is due.
    const auto sinceStart = static_cast<std::uint64_t>(ns < 0 ? 0 : ns);
    return FStartCycle + (sinceStart * CyclesPerStep + NsPerStep - 1) / NsPerStep;
}

void TSimulatedBoard::ResyncPins() {
    // The reset cleared the port's registers, while simavr still holds the last level of every
    // pin and passes on only changes: each driven pin goes once the other way and back, before
    // the firmware has its interrupts on.
    for (int pin = 0; pin < 8; ++pin) {
        const auto bit = static_cast<std::uint8_t>(1U << pin);
        if ((FDrivenMask & bit) != 0) {
            const bool high = (FDrivenLevels & bit) != 0;
            avr_raise_irq(PortDPin(FAvr, pin), high ? 0 : 1);
            avr_raise_irq(PortDPin(FAvr, pin), high ? 1 : 0);
        }
    }
}
