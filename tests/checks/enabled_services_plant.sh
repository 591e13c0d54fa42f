#!/usr/bin/env bash
# tools/enabled-services on a planted machine root: what an install enabled
# (a systemd unit with its alias, its init script, its runit service, as
# the SSH server's package enables them) is disabled again as an
# administrator disables it; what the machine had enabled, masked or
# disabled before stays as it was.
set -euo pipefail
tool="$1"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() {
  echo "enabled_services_plant: $*"
  exit 1
}
sd="$root/etc/systemd/system"
runit="$root/etc/runit/runsvdir/default"
mkdir -p "$sd/multi-user.target.wants" "$sd/sockets.target.wants" "$runit" \
  "$root"/etc/rc{0,2,3,S}.d

# The machine before: a service enabled in each way, a unit masked, a
# runit service disabled.
ln -s /lib/systemd/system/kept.service "$sd/multi-user.target.wants/kept.service"
ln -s /lib/systemd/system/kept.service "$sd/keptd.service"
ln -s /dev/null "$sd/masked.service"
ln -s ../init.d/kept "$root/etc/rc2.d/S01kept"
ln -s ../init.d/kept "$root/etc/rc0.d/K01kept"
ln -s /etc/sv/kept "$runit/kept"
ln -s /etc/sv/off "$runit/.off"
"$tool" list "$root" >"$root/before"
grep -qx /etc/systemd/system/keptd.service "$root/before" || fail "an alias is not listed"
grep -qx /etc/rc2.d/S01kept "$root/before" || fail "an init script's link is not listed"
grep -qx /etc/runit/runsvdir/default/kept "$root/before" || fail "a runit service is not listed"
! grep -q 'masked\|K01kept\|\.off' "$root/before" || fail "what enables nothing is listed"

# The install.
ln -s /lib/systemd/system/plant.service "$sd/multi-user.target.wants/plant.service"
ln -s /lib/systemd/system/plant.service "$sd/plantd.service"
ln -s /lib/systemd/system/plant.socket "$sd/sockets.target.wants/plant.socket"
for level in 2 3 S; do ln -s ../init.d/plant "$root/etc/rc$level.d/S01plant"; done
ln -s ../init.d/plant "$root/etc/rc0.d/K01plant"
ln -s /etc/sv/plant "$runit/plant"
"$tool" disable-new "$root/before" "$root" >/dev/null || fail "disable-new failed"

for link in multi-user.target.wants/plant.service plantd.service sockets.target.wants/plant.socket; do
  [ ! -L "$sd/$link" ] || fail "$link stays enabled"
done
for level in 2 3 S; do
  [ -L "$root/etc/rc$level.d/K01plant" ] && [ ! -L "$root/etc/rc$level.d/S01plant" ] ||
    fail "the init script stays enabled in level $level"
done
[ -L "$runit/.plant" ] && [ ! -L "$runit/plant" ] || fail "the runit service stays enabled"
"$tool" list "$root" | cmp -s - "$root/before" || fail "the list is not as it was"
for link in "$sd/multi-user.target.wants/kept.service" "$sd/keptd.service" "$sd/masked.service" \
  "$root/etc/rc2.d/S01kept" "$root/etc/rc0.d/K01kept" "$runit/kept" "$runit/.off"; do
  [ -L "$link" ] || fail "${link#"$root"} went"
done
# Nothing new: nothing changes.
"$tool" disable-new "$root/before" "$root" >/dev/null || fail "disable-new failed with nothing new"
echo "enabled_services_plant: what the install enabled is disabled, the rest stays"
