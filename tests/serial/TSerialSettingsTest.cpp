#include "serial/TSerialSettings.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(TSerialSettings, ComPortsAreOneToFortyAscendingWithoutLeadingZeros) {
    const std::vector<std::string> ports = ComPortNumbers();
    ASSERT_EQ(ports.size(), 40u);
    for (std::size_t index = 0; index < ports.size(); ++index) {
        EXPECT_EQ(ports[index], std::to_string(index + 1));
    }
    EXPECT_EQ(ports.at(DefaultComPortIndex), "8");
}

TEST(TSerialSettings, BaudRatesInTheirFixedOrderWith115200AsDefault) {
    const std::vector<std::string> expected = {"110",   "300",    "600",    "1200",   "2400",
                                               "4800",  "9600",   "14400",  "19200",  "38400",
                                               "57600", "115200", "230400", "460800", "921600"};
    EXPECT_EQ(BaudRates(), expected);
    EXPECT_EQ(BaudRates().at(DefaultBaudRateIndex), "115200");
}

TEST(TSerialSettings, FrameTextKeepsItsSpelling) {
    EXPECT_STREQ(SerialFrameText, "1 Startbit, 8 Datenbits, kein Pararity, 1 Stoppbit");
}
