#!/bin/busybox sh
# The guest's first process (busybox): loads the USB serial drivers, then runs the updater against the
# simulated radios the host serves on two lines, /dev/ttyUSB0 (ftdi_sio) and /dev/ttyS1 (8250).
# Every line for the host starts with "@@ "; the host answers only by what it does to the machine
# (pulling and plugging the adapter), which this script waits for.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
say() { echo "@@ $*"; }
quit() {
  say "END $*"
  sync
  poweroff -f
}
# wait_for CONDITION...: up to 120 s, for a guest that may be slow.
wait_for() {
  n=0
  until "$@"; do
    n=$((n + 1))
    [ $n -gt 600 ] && return 1
    sleep 0.2
  done
}
for module in $(cat /lib/modules/order); do
  insmod "/lib/modules/$module.ko" || say "insmod $module failed"
done
say "BOOTED $(cut -d' ' -f1 /proc/uptime)"
wait_for test -e /dev/ttyUSB0 || quit "no /dev/ttyUSB0"

say "PORTS"
p25update-cli --list-ports | sed 's/^/@@ port /'
latency=/sys/bus/usb-serial/devices/ttyUSB0/latency_timer
say "LATENCY before $(cat $latency)"

export XDG_STATE_HOME=/tmp/xdg
mkdir -p /tmp/usb /tmp/uart
# update NAME PORT FIRMWARE: in the background, its output in /tmp/NAME.out, its support log in /tmp/NAME.log.
update() {
  p25update-cli --port "$2" --firmware-dir "/fw/$3" --recovery-dir "/tmp/${1%%-*}" --yes --log "/tmp/$1.log" \
    </dev/null >"/tmp/$1.out" 2>&1 &
}
# report NAME STATUS: what the updater said, without the progress lines, and what its log says of the port.
report() {
  say "EXIT $1 $2"
  grep -v '^overall' "/tmp/$1.out" | sed "s/^/@@ $1 | /"
  grep -E '^(Port|Adapter|Latency) |low latency' "/tmp/$1.log" | sort -u | sed "s/^/@@ $1 log | /"
}

# Whole updates through both drivers at once; the latency timer is read while the USB one runs.
update usb /dev/ttyUSB0 small
usb=$!
update uart /dev/ttyS1 small
uart=$!
wait_for grep -q "enter FLASH mode" /tmp/usb.out && say "LATENCY during $(cat $latency)"
wait $usb
usb_status=$?
wait $uart
uart_status=$?
report usb $usb_status
report uart $uart_status
say "LATENCY after $(cat $latency)"

# The adapter is pulled while the full set's big CONTROL image is being written.
update usb-pull /dev/ttyUSB0 full
pull=$!
wait_for grep -q "Downloading CONTROL code block 2" /tmp/usb-pull.out || quit "the writes did not start"
sleep 2
say "PULL NOW"
wait $pull
pull_status=$?
say "FAILED $pull_status"
report usb-pull $pull_status
say "RECOVERY $(ls /tmp/usb)"

# The host switches the radio off and on and plugs the adapter back in.
say "AWAIT PLUG"
wait_for test -e /dev/ttyUSB0 || quit "the adapter did not come back"
update usb-again /dev/ttyUSB0 small
wait $!
report usb-again $?
say "RECOVERY $(ls /tmp/usb)"
quit ok
