#!/bin/sh
# Runs bus_reading.py against the program on a fresh demo database, in a
# session bus of its own on a virtual screen. Skips (77) only when no bus or
# screen can be started here at all.
set -eu
program="$1" cli="$2" script="$3"
python=/usr/bin/python3
for tool in dbus-run-session xvfb-run xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
"$python" -c "import pyatspi" 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "SKIP: at-spi2-core is not installed"; exit 77; }

work="$(mktemp -d /tmp/tuvary-a11y.XXXXXX)"
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME/.config/tuvary" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
"$cli" init --database "$work/tuvary.db" --demo >/dev/null
printf '[Database]\nDBMS=SQLite\nDatabase=%s\n' "$work/tuvary.db" >"$HOME/.config/tuvary/tuvary.ini"
# Xvfb's own screen, with no window manager: nothing maximizes the frame.
export TUVARY_TEST_SCREEN=1280x1024
# The bus starts inside the virtual screen, so the services it starts reach
# that screen and not a display the caller may have set.
exec xvfb-run -a -s "-screen 0 ${TUVARY_TEST_SCREEN}x24" dbus-run-session -- "$python" "$script" "$program" "$work/tuvary.db"
