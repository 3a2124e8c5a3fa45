#include "serial/TApdComPort.h"
#include "serial/TBlockSerial.h"

#include <gtest/gtest.h>
#include <memory>

TEST(TBlockSerial, IsCreatedClosedWithoutDeviceAndCountsItsLifetime) {
    const int before = TBlockSerial::LiveCount();
    {
        auto first = std::make_unique<TBlockSerial>();
        TBlockSerial second;
        EXPECT_EQ(TBlockSerial::LiveCount(), before + 2);
        EXPECT_FALSE(first->IsOpen());
        EXPECT_TRUE(first->Device().empty());
        EXPECT_FALSE(second.IsOpen());
        first.reset();
        EXPECT_EQ(TBlockSerial::LiveCount(), before + 1);
    }
    EXPECT_EQ(TBlockSerial::LiveCount(), before);
}

TEST(TApdComPort, IsPortOneWithRtsOffClosedAndCountsItsLifetime) {
    const int before = TApdComPort::LiveCount();
    {
        TApdComPort port;
        EXPECT_EQ(TApdComPort::LiveCount(), before + 1);
        EXPECT_EQ(port.ComNumber(), 1);
        EXPECT_FALSE(port.Rts());
        EXPECT_FALSE(port.IsOpen());
    }
    EXPECT_EQ(TApdComPort::LiveCount(), before);
}
