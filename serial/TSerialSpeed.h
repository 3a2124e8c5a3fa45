#pragma once

// Sets a baud rate that has no termios constant through termios2 and BOTHER, and reads rates back.
// Kept apart because the kernel's termios2 header cannot share a file with <termios.h>.
// Return 0, or -1 with errno set. Thread safe.
int SetOtherBaudRate(int handle, unsigned rate);
// Both directions' rates as the driver holds them, whatever way they were set.
int ReadBaudRates(int handle, unsigned& inputRate, unsigned& outputRate);
