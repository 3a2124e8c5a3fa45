#include "serial/TSerialSpeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

int SetOtherBaudRate(int handle, unsigned rate) {
    struct termios2 settings {};
    if (::ioctl(handle, TCGETS2, &settings) != 0) {
        return -1;
    }
    settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    settings.c_ispeed = rate;
    settings.c_ospeed = rate;
    return ::ioctl(handle, TCSETS2, &settings);
}

int ReadBaudRates(int handle, unsigned& inputRate, unsigned& outputRate) {
    struct termios2 settings {};
    if (::ioctl(handle, TCGETS2, &settings) != 0) {
        return -1;
    }
    inputRate = settings.c_ispeed;
    outputRate = settings.c_ospeed;
    return 0;
}
