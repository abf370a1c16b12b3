# The user's side of tests/e2e/wayland-panel.sh, sourced by the compositor's session user: runs the
# real converter on a job, answers its dialog and measures the panel from the X server the
# compositor shows it through. Prints "ok: ..." and "FAILED: ..." lines.
# Needs: DISPLAY (the compositor's Xwayland; XAUTHORITY where it has one), INSTALL (an
# installation with one job and savepath set), OUT (a folder for the results).

ok() { echo "ok: $*"; }
bad() { echo "FAILED: $*"; }

# first_output TRIES PAUSE COMMAND...: the first thing the command prints, asked up to TRIES times
# PAUSE seconds apart; nothing when it never prints anything.
first_output() {
  local tries=$1 pause=$2 out=""
  shift 2
  for _ in $(seq "$tries"); do
    out=$("$@")
    [ -n "$out" ] && break
    sleep "$pause"
  done
  echo "$out"
}

# The save dialog's X window, when shown.
dialog_window() {
  xdotool search --onlyvisible --name '^Wohin m' 2>/dev/null | head -n 1
}
# The panel's X window (caption "Erzeuge PDF-Datei" or "PDF-Datei erzeugt"), when shown.
panel_window() {
  xdotool search --onlyvisible --name '^(Erzeuge PDF-Datei|PDF-Datei erzeugt)$' 2>/dev/null |
    head -n 1
}
# "LEFT TOP WIDTH HEIGHT" of an X window in root coordinates.
geometry_of() {
  xdotool getwindowgeometry --shell "$1" 2>/dev/null |
    awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{if (w) print x, y, w, h}'
}
# The work area "LEFT TOP RIGHT BOTTOM": the X server's _NET_WORKAREA, else sway's workspace.
work_area() {
  local wa
  wa=$(xprop -root -notype _NET_WORKAREA 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  if [ -n "$wa" ]; then
    echo "$wa" | awk -F, '{print $1, $2, $1 + $3, $2 + $4}'
  else
    # Each workspace's own "rect" is its first; the visible one's is the usable area.
    swaymsg -t get_workspaces 2>/dev/null | awk '
      /^  \{/ { n = 0; vis = 0 }
      /"rect": \{/ && n == 0 { n = 1; next }
      n == 1 && /"x"/ { x = $2 + 0 } n == 1 && /"y"/ { y = $2 + 0 }
      n == 1 && /"width"/ { w = $2 + 0 } n == 1 && /"height"/ { h = $2 + 0; n = 2 }
      /"visible": true/ { vis = 1 }
      /^  \}/ && vis { print x, y, x + w, y + h; exit }'
  fi
}
# drag FROM-X FROM-Y TO-X TO-Y: the left button pressed, moved in steps, released.
drag() {
  local i
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  for i in 1 2 3 4 5; do
    xdotool mousemove $(($1 + ($3 - $1) * i / 5)) $(($2 + ($4 - $2) * i / 5))
    sleep 0.05
  done
  xdotool mouseup 1
}
# await_geometry EXPECTED: waits up to 3 s for the panel to stand there; prints where
# it stands then.
await_geometry() {
  local g=""
  for _ in $(seq 60); do
    g=$(geometry_of "$(panel_window)")
    [ "$g" = "$1" ] && break
    sleep 0.05
  done
  echo "$g"
}

panel_round() {
  local pid dialog w g final left top width height wa_l wa_t wa_r wa_b x y
  export TARVELO_COMMON_APPDATA=$INSTALL/common XDG_CONFIG_HOME=$INSTALL/config
  (cd "$INSTALL" && exec ./tarvelo) >"$OUT/converter.log" 2>&1 &
  pid=$!
  dialog=$(first_output 300 0.1 dialog_window)
  if [ -z "$dialog" ]; then
    bad "no save dialog within 30 s"
    kill "$pid"
    return
  fi
  sleep 0.5
  if [ -z "$(panel_window)" ]; then ok "nothing of the panel shown while the dialog waits"; else
    bad "the panel shows while the dialog waits: $(geometry_of "$(panel_window)")"
  fi

  # Every rectangle the panel's window takes, as the X server reports it (no sample can miss one
  # on a loaded machine): a window of the panel's width configured at the top level.
  xev -root -event substructure >"$OUT/xev" 2>/dev/null &
  local xev=$!
  sleep 0.3
  xdotool windowfocus --sync "$dialog" key Return
  # Until it stands at its full size.
  for _ in $(seq 600); do
    w=$(panel_window)
    [ -n "$w" ] && [ "$(geometry_of "$w" | cut -d' ' -f4)" = 154 ] && break
    sleep 0.05
  done
  sleep 0.2
  kill "$xev" 2>/dev/null
  wait "$xev" 2>/dev/null
  sed -n 's/.*(\(-\{0,1\}[0-9]*\),\(-\{0,1\}[0-9]*\)), width 200, height \([0-9]*\),.*/\1 \2 200 \3/p' \
    "$OUT/xev" >"$OUT/samples"
  g=$(geometry_of "$(panel_window)")
  [ -n "$g" ] && echo "$g" >>"$OUT/samples"
  uniq "$OUT/samples" >"$OUT/steps"
  read -r wa_l wa_t wa_r wa_b < <(work_area)
  final=$(tail -n 1 "$OUT/steps")
  read -r left top width height <<<"$final"
  echo "work area: $wa_l $wa_t $wa_r $wa_b; panel: $final"
  if [ "$width" = 200 ] && [ "$height" = 154 ] && [ $((left + width)) = "$wa_r" ] &&
    [ $((top + height)) = "$wa_b" ]; then
    ok "the panel ends on the work area's bottom right corner ($final)"
  else
    bad "the panel ends at $final, not on the work area's corner ($wa_r, $wa_b)"
  fi
  # The slide: strips of growing height whose bottom edge is the screen's, before the reveal.
  local strips
  strips=$(awk -v r="$wa_r" '$4 < 59 && $1 + $3 == r' "$OUT/steps" | wc -l)
  if [ "$strips" -ge 2 ] && head -n 1 "$OUT/steps" | awk '{exit !($4 <= 30)}'; then
    ok "the panel slides up ($strips strips seen: $(head -n 3 "$OUT/steps" | tr '\n' ';'))"
  else
    bad "no slide seen: $(tr '\n' ';' <"$OUT/steps")"
  fi
  if [ -n "${SHOT:-}" ]; then
    grim -g "$left,$top ${width}x$height" "$OUT/panel.png" 2>"$OUT/grim.log"
    # The frame's outer line at its four corners: the compositor shows the panel right there.
    local corners
    corners=$(convert "$OUT/panel.png" -format \
      '%[pixel:p{0,0}] %[pixel:p{199,0}] %[pixel:p{0,153}] %[pixel:p{199,153}]' info: 2>/dev/null)
    if [ "$corners" = "$SHOT $SHOT $SHOT $SHOT" ]; then
      ok "the compositor shows the panel there (screenshot corners: $corners)"
    else
      bad "the screenshot there shows no panel (corners: $corners, expected $SHOT)"
    fi
  fi

  # A drag by the bare surface right of the buttons moves it; near the edges it snaps.
  x=$((left + 3 + 188))
  y=$((top + 26 + 50))
  drag "$x" "$y" $((x - 300)) $((y - 200))
  g=$(await_geometry "$((left - 300)) $((top - 200)) 200 154")
  if [ "$g" = "$((left - 300)) $((top - 200)) 200 154" ]; then ok "a drag moves the panel ($g)"; else
    bad "after a drag by (-300, -200) from $final the panel is at $g"
  fi
  drag $((x - 300)) $((y - 200)) $((x - 3)) $((y - 4))
  g=$(await_geometry "$final")
  if [ "$g" = "$final" ]; then ok "3 and 4 pixels from the corner it snaps onto it"; else
    bad "dragged to 3 and 4 pixels from the corner, the panel is at $g, not $final"
  fi
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

# "WIDTH HEIGHT" of the first window in sway's tree whose title matches the regular expression.
tree_window() {
  swaymsg -t get_tree 2>/dev/null | awk -v re="$1" '
    /"window_rect": \{/ { inrect = 1; next }
    inrect && /"width"/ { w = $0; gsub(/[^0-9]/, "", w) }
    inrect && /"height"/ { h = $0; gsub(/[^0-9]/, "", h); inrect = 0 }
    /"name": "/ { n = $0; sub(/.*"name": "/, "", n); sub(/",?$/, "", n)
                  if (n ~ re) { print w, h; exit } }'
}

# Without an X server the compositor places the panel: nothing before the dialog is answered,
# then the panel at its full size (never a strip of it).
native_round() {
  local pid seen first
  export TARVELO_COMMON_APPDATA=$INSTALL/common XDG_CONFIG_HOME=$INSTALL/config
  (cd "$INSTALL" && exec env -u DISPLAY ./tarvelo) >"$OUT/converter.log" 2>&1 &
  pid=$!
  seen=$(first_output 300 0.1 tree_window '^Wohin m')
  if [ -z "$seen" ]; then
    bad "no save dialog within 30 s"
    kill "$pid"
    return
  fi
  sleep 0.5
  if [ -z "$(tree_window '^(Erzeuge PDF-Datei|PDF-Datei erzeugt)$')" ]; then
    ok "nothing of the panel shown while the dialog waits"
  else
    bad "the panel shows while the dialog waits"
  fi
  # The virtual keyboard needs a moment before the focused window listens to it.
  wtype -s 300 -k Return
  first=$(first_output 300 0.02 tree_window '^(Erzeuge PDF-Datei|PDF-Datei erzeugt)$')
  case "$first" in
    "200 59" | "200 154") ok "the panel appears at its full size ($first)" ;;
    *) bad "the panel first appears as '$first', not at its full size" ;;
  esac
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
