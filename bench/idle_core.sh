#!/usr/bin/env bash
# Prints the number of the CPU core that was idlest over the last half second.
set -euo pipefail
idle() { awk '/^cpu[0-9]/ { print substr($1, 4), $5 }' /proc/stat; }
before=$(idle)
sleep 0.5
paste -d' ' <(echo "$before") <(idle) | awk '{ print $4 - $2, $1 }' | sort -n -r | head -n1 | cut -d' ' -f2
