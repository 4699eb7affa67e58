#!/bin/sh
# Opens the product's editor in Debian's Ardour on an X display, for the
# pictures in docs/pictures: Ardour's GUI on the session a kept run of
# scripts/ardour_pass.py left (VANDRELL_ARDOUR_KEEP=dir), started on the
# dummy backend, its mixer shown and the track's plug-in window opened;
# Ardour keeps running (its process id in FOLDER/ardour.pid). The clicks are
# at the places Ardour 7.3 puts its windows on a 1920x1080 screen without a
# window manager (Xvfb :N -screen 0 1920x1080x24); needs xdotool.
#
# usage: DISPLAY=:N tools/ardour_open_editor.sh FOLDER vst2|vst3|lv2
set -eu
case "${1:-}" in
  -h|--help) sed -n '2,/^[^#]/p' "$0" | sed '/^[^#]/d; s/^# \{0,1\}//'; exit 0 ;;
esac
[ $# -eq 2 ] || { echo "usage: DISPLAY=:N $0 FOLDER vst2|vst3|lv2" >&2; exit 2; }
F=$1
export HOME="$F/home" XDG_CONFIG_HOME="$F/home/.config" XDG_CACHE_HOME="$F/home/.cache"
case "$2" in
  vst2) export LXVST_PATH="$F/plugins/vst" ;;
  vst3) export VST3_PATH="$F/plugins/vst3" ;;
  lv2) export LV2_PATH="$F/plugins/lv2:/usr/lib/lv2" ;;
  *) echo "$0: unknown format $2 (vst2, vst3, lv2)" >&2; exit 2 ;;
esac
# No first-run wizard; the dummy backend offered.
mkdir -p "$XDG_CONFIG_HOME/ardour7"
touch "$XDG_CONFIG_HOME/ardour7/.a7"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<Ardour><Config><Option name="hide-dummy-backend" value="0"/></Config></Ardour>\n' \
  > "$XDG_CONFIG_HOME/ardour7/config"
ardour "$F/session/pass.ardour" > "$F/ardour-gui.log" 2>&1 &
echo $! > "$F/ardour.pid"

# The first visible window named $1 within a minute.
wait_for() {
  for _ in $(seq 60); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    if [ -n "$w" ]; then echo "$w"; return 0; fi
    sleep 1
  done
  echo "$0: no window \"$1\" (see $F/ardour-gui.log)" >&2
  return 1
}
# Ardour's warning that the session's device changed: a small unnamed
# dialog, its OK button at the bottom right.
found=
for _ in $(seq 60); do
  for w in $(xdotool search --onlyvisible --class ardour 2>/dev/null || true); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$WIDTH" -gt 300 ] && [ "$WIDTH" -lt 600 ] && [ "$HEIGHT" -lt 200 ]; then
      xdotool mousemove $((X + WIDTH - 55)) $((Y + HEIGHT - 26)) click 1
      found=1
      break
    fi
  done
  [ -n "$found" ] && break
  sleep 1
done
# The audio system: "None (Dummy)", then Start.
w=$(wait_for "Audio/MIDI Setup")
sleep 2
eval "$(xdotool getwindowgeometry --shell "$w")"
xdotool mousemove $((X + 287)) $((Y + 49)) click 1
sleep 1.5
xdotool mousemove $((X + 268)) $((Y + 94)) click 1
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$w")"
xdotool mousemove $((X + WIDTH - 60)) $((Y + 351)) click 1
wait_for "pass - Ardour" > /dev/null
sleep 5
# The mixer, then a double click on the track's plug-in.
xdotool mousemove 1327 72 click 1
sleep 3
xdotool mousemove 323 215 click --repeat 2 --delay 80 1
wait_for "Vandrell" > /dev/null
sleep 4
echo "the editor is open; pictures: import -window root -crop WxH+0+0 +repage OUT.png"
