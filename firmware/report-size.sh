#!/usr/bin/env bash
# Prints the flash and RAM a firmware takes on an Arduino Uno and fails when it leaves less
# than half of either free: the room a later change needs, and the stack's room in the RAM.
# Usage: report-size.sh AVR_SIZE FIRMWARE.elf
set -euo pipefail
size_tool=$1
elf=$2

# Berkeley format: text data bss dec hex filename. The flash holds the code and the data's
# initial values; the RAM holds the data and bss before the stack.
read -r text data bss _ < <("$size_tool" "$elf" | tail -n 1)
flash=$((text + data))
ram=$((data + bss))
# The Uno's 32 KiB less the 512 bytes of its bootloader; 2 KiB of RAM.
flash_total=32256
ram_total=2048

printf 'Flash: %d of %d bytes (%d %%)\n' "$flash" "$flash_total" $((flash * 100 / flash_total))
printf 'RAM:   %d of %d bytes (%d %%) before the stack\n' "$ram" "$ram_total" $((ram * 100 / ram_total))
if ((flash * 2 > flash_total || ram * 2 > ram_total)); then
    echo "The firmware takes more than half of the Uno's flash or RAM." >&2
    exit 1
fi
