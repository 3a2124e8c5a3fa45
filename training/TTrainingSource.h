#pragma once

#include <string>

// Where the training data answer comes from: the simulation, or a device on the serial link.
// The program chooses one at start and asks it for every training data request.
class TTrainingSource {
public:
    virtual ~TTrainingSource() = default;

    // Any thread: appends the whole text of one training data answer, the empty line that ends
    // it included, to `answer`.
    virtual void AppendTrainingResponse(std::string& answer) const = 0;
    // UI thread: the window is open with "Baud Rate" at `baudRate`, or the operator has chosen
    // another rate. A source without a link has nothing to do.
    virtual void UseBaudRate(int baudRate) { (void)baudRate; }
};
