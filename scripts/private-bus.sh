# Sourced by the test and demo commands: starts a D-Bus session bus of their own (no machine here
# has one) and exports its address; the caller stops it with `kill "$bus_pid"`.
{ read -r DBUS_SESSION_BUS_ADDRESS; read -r bus_pid; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile)
export DBUS_SESSION_BUS_ADDRESS
