#include "serial/TSerialPort.h"

#include "serial/TSerialSpeed.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

namespace {

std::optional<speed_t> SpeedConstant(int baudRate) {
    switch (baudRate) {
    case 110:
        return B110;
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 921600:
        return B921600;
    default:
        return std::nullopt;
    }
}

TSerialOpenResult Failure(TSerialOpenError error, int systemError) {
    TSerialOpenResult result;
    result.Error = error;
    result.SystemError = systemError;
    return result;
}

TSerialOpenError OpenErrorOf(const std::string& device, int systemError) {
    // Whatever is there but is no character device (a folder, a file, a socket) is no serial
    // port, whichever way its open failed; trying it again would only fail again.
    struct stat status {};
    if (systemError != ENOENT && ::stat(device.c_str(), &status) == 0 && !S_ISCHR(status.st_mode)) {
        return TSerialOpenError::NotSerial;
    }
    switch (systemError) {
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
    case EIO:
        return TSerialOpenError::NotFound;
    case EACCES:
    case EPERM:
        return TSerialOpenError::NoPermission;
    case EBUSY:
        return TSerialOpenError::Busy;
    default:
        return TSerialOpenError::Other;
    }
}

// Raw 8N1: no echo, no line editing, no translation of CR or LF, no flow control of any kind,
// the modem lines ignored. Reads return whatever has arrived.
void MakeRaw(termios& settings) {
    ::cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CREAD | CLOCAL;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // An input rate left from before (by us at 14400, or by another program) would otherwise
    // stay: no separate input rate, so the input follows the output.
    settings.c_cflag &= ~static_cast<tcflag_t>(CIBAUD);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
}

bool IsRaw8N1(const termios& settings) {
    return (settings.c_cflag & CSIZE) == CS8 && (settings.c_cflag & (PARENB | CSTOPB)) == 0 &&
           (settings.c_lflag & (ICANON | ECHO | ISIG)) == 0 &&
           (settings.c_iflag & (IXON | ICRNL | INLCR | IGNCR | ISTRIP)) == 0;
}

// 0, or the errno of the step that failed; EINVAL when the rate did not stay.
int Configure(int handle, int baudRate) {
    termios settings{};
    if (::tcgetattr(handle, &settings) != 0) {
        return errno;
    }
    MakeRaw(settings);
    const std::optional<speed_t> constant = SpeedConstant(baudRate);
    if (constant &&
        (::cfsetispeed(&settings, *constant) != 0 || ::cfsetospeed(&settings, *constant) != 0)) {
        return errno;
    }
    if (::tcsetattr(handle, TCSANOW, &settings) != 0) {
        return errno;
    }
    if (!constant && SetOtherBaudRate(handle, static_cast<unsigned>(baudRate)) != 0) {
        return errno;
    }
    termios applied{};
    unsigned inputRate = 0;
    unsigned outputRate = 0;
    if (::tcgetattr(handle, &applied) != 0 || ReadBaudRates(handle, inputRate, outputRate) != 0) {
        return errno;
    }
    if (!IsRaw8N1(applied)) {
        return ENOTSUP;
    }
    const auto wanted = static_cast<unsigned>(baudRate);
    return inputRate == wanted && outputRate == wanted ? 0 : EINVAL;
}

} // namespace

TSerialOpenResult OpenSerialPort(const std::string& device, int baudRate) {
    TFileHandle port(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!port.Valid()) {
        const int error = errno;
        return Failure(OpenErrorOf(device, error), error);
    }
    if (!::isatty(port.Handle())) {
        return Failure(TSerialOpenError::NotSerial, ENOTTY);
    }
    if (::flock(port.Handle(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        return Failure(error == EWOULDBLOCK ? TSerialOpenError::Busy : TSerialOpenError::Other,
                       error);
    }
    if (const int error = Configure(port.Handle(), baudRate); error != 0) {
        return Failure(error == EINVAL ? TSerialOpenError::RateRefused : TSerialOpenError::Other,
                       error);
    }
    ::tcflush(port.Handle(), TCIFLUSH);
    // Last, so that only a port handed out is exclusive, and its handle lifts it again.
    if (::ioctl(port.Handle(), TIOCEXCL) != 0) {
        return Failure(TSerialOpenError::Other, errno);
    }
    TSerialOpenResult result;
    result.Port = TSerialPortHandle(std::move(port));
    return result;
}
