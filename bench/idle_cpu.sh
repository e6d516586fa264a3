#!/usr/bin/env bash
# An idle door must cost no CPU: starts a local game on a terminal, leaves it waiting at the
# title screen for a few seconds, and prints the CPU time it used meanwhile.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-5}"

cmake --build --preset default --target quarrigan >/dev/null
folder="$(mktemp -d)"
trap 'tmux kill-session -t quarrigan-idle 2>/dev/null || true; rm -rf "$folder"' EXIT
cp -r data/. "$folder"
tmux new-session -d -s quarrigan-idle -x 80 -y 25 "cd '$folder' && '$PWD/build/quarrigan' local"
sleep 1
pid="$(pgrep -f "$PWD/build/quarrigan local" | head -n 1)"
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before="$(ticks)"
sleep "$seconds"
after="$(ticks)"
hz="$(getconf CLK_TCK)"
echo "idle for ${seconds}s: $((after - before)) CPU ticks (${hz} ticks a second)"
