# Under Wine the window tests here take the foreground (boxes, the save dialog): each test runs in a
# slot with an X server and a Wine desktop of its own, and on a shared display the Wine launcher
# runs one test at a time (cmake/wine-run.sh.in), so none meets another's real input.
