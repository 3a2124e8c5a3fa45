#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct avr_irq_t;
struct avr_t;
struct TFirmwareImage;

// An ATmega328P at 16 MHz in simavr, running the firmware of an .elf file as an Arduino Uno
// does: what it sends on its UART is collected, and pins of port D are driven from outside
// (stronger than the pin's own pull-up, as a sensor is). The board's time is counted in
// nanoseconds since its last start.
class TSimulatedBoard {
public:
    // Throws std::runtime_error when the file is no firmware simavr can load.
    explicit TSimulatedBoard(const std::string& elfPath);
    ~TSimulatedBoard();
    TSimulatedBoard(const TSimulatedBoard&) = delete;
    TSimulatedBoard& operator=(const TSimulatedBoard&) = delete;

    // Runs one instruction, or one stretch of sleep up to the next timer. Throws
    // std::runtime_error when the firmware has crashed or stopped.
    void Step();
    std::int64_t Nanoseconds() const;
    // Restarts the firmware as the reset pin does; the pins keep what drives them.
    void Reset();

    void DrivePin(int pin, bool high);
    // Calls `due(context)` once the board's time reaches `atNs`, or at once if it has; the
    // next call replaces a waiting one, and a reset drops it.
    void WakeAt(std::int64_t atNs, void (*due)(void*), void* context);

    // What the UART has sent since the last call.
    std::string TakeSent();

private:
    static void CollectByte(avr_irq_t* irq, std::uint32_t value, void* self);
    static std::uint64_t WakeUp(avr_t* avr, std::uint64_t when, void* self);
    std::uint64_t CyclesAt(std::int64_t ns) const;
    void ResyncPins();

    // The image outlives the simulated chip, which may point into its symbols.
    std::unique_ptr<TFirmwareImage> FFirmware;
    avr_t* FAvr = nullptr;
    // The cycle count at the last start: simavr does not restart it with every reset.
    std::uint64_t FStartCycle = 0;
    std::uint8_t FDrivenMask = 0;
    std::uint8_t FDrivenLevels = 0;
    void (*FDue)(void*) = nullptr;
    void* FDueContext = nullptr;
    std::string FSent;
};
