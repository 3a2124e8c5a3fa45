#pragma once

// Sets and reads back a baud rate that has no termios constant, through termios2 and BOTHER.
// Kept apart because the kernel's termios2 header cannot share a file with <termios.h>.
// Return 0, or -1 with errno set. Thread safe.
int SetOtherBaudRate(int handle, unsigned rate);
int ReadOtherBaudRate(int handle, unsigned& rate);
