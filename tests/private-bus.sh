# Sourced by with-pulse.sh and with-pipewire.sh: start_private_bus DIR starts a session bus of the
# test's own in DIR (a desktop's sound server registers names on it, and two of them on one bus
# would stop each other; clocks started by tests side by side must not take one another for the
# session's clock) and exports its address. It offers for activation only the services put in
# $TIKTAK_BUS_SERVICES. Sets `bus` to the daemon's pid; returns non-zero, with its log on stderr,
# when it does not start.
start_private_bus() {
    local dir=$1
    export TIKTAK_BUS_SERVICES=$dir/dbus-services
    mkdir "$TIKTAK_BUS_SERVICES"
    cat >"$dir/bus.conf" <<END
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$TIKTAK_BUS_SERVICES</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
END
    dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile --print-address=3 3>"$dir/bus.address" \
        </dev/null >/dev/null 2>>"$dir/bus.log" &
    bus=$!
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/bus
    for _ in $(seq 100); do
        [ -s "$dir/bus.address" ] && return 0
        kill -0 "$bus" 2>/dev/null || break
        sleep 0.05
    done
    echo "the session bus did not start:" >&2
    cat "$dir/bus.log" >&2
    return 1
}
