#!/usr/bin/env bash
# Runs scripts/test.sh on a fresh Debian system: a new debootstrap chroot of
# Debian bookworm, into which a clean clone of this repository's committed
# HEAD goes. It catches what a developer's machine hides, such as a package
# that scripts/install-deps.sh forgot. It needs root and a network that
# reaches deb.debian.org, and takes a while (the chroot's packages, then the
# whole build and every test).
#
# Usage: sudo scripts/fresh-check.sh [--keep] [WORK_DIR]
#   WORK_DIR  where the chroot goes (default: a new folder under /var/tmp)
#   --keep    leave the chroot there afterwards, to look into a failure
# The build inside uses as many cores as this script may: to spare some,
# run it under taskset, e.g. taskset -c 0-3 scripts/fresh-check.sh.
set -euo pipefail

suite=bookworm
mirror=http://deb.debian.org/debian
keep=
work=
for arg in "$@"; do
  case "$arg" in
    --keep) keep=yes ;;
    -h | --help) sed -n '2,/^set -e/{/^set -e/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    -*) echo "fresh-check.sh: unknown option $arg" >&2; exit 2 ;;
    *) work=$arg ;;
  esac
done
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-check.sh: debootstrap and chroot need root; run it with sudo" >&2
  exit 2
fi
for tool in debootstrap git; do
  command -v "$tool" >/dev/null || { echo "fresh-check.sh: $tool is not installed" >&2; exit 2; }
done

repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
head=$(git -C "$repo" rev-parse HEAD)
[ -n "$work" ] || work=$(mktemp -d /var/tmp/mirelo-fresh-check.XXXXXX)
root="$work/root"
mkdir -p "$root"

# The chroot's kernel file systems, and a private /tmp and /dev/shm, come
# off again however the script ends; the chroot is removed only once nothing
# is mounted in it any more.
mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  mounted=()
  if [ -z "$keep" ]; then
    if findmnt -rn -o TARGET | grep -q "^$root"; then
      echo "fresh-check.sh: something is still mounted under $root; left it there" >&2
    else
      rm -rf "$work"
    fi
  else
    echo "fresh-check.sh: the chroot stays in $root"
  fi
}
trap cleanup EXIT
mount_in() { # mount_in TARGET MOUNT-ARGS...
  local target="$root$1"
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounted+=("$target")
}

stamp() { echo "=== $(date -u +%H:%M:%S) $*"; }
seconds_since() { echo $(($(date +%s) - $1)); }

stamp "debootstrap $suite into $root"
start=$(date +%s)
debootstrap --variant=minbase --include=sudo "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 || {
  tail -n 30 "$work/debootstrap.log" >&2
  exit 1
}
stamp "debootstrap took $(seconds_since "$start") s"

# debootstrap leaves its own packages in apt's cache: out with them, so that
# the cache shows what install-deps.sh downloads.
chroot "$root" apt-get clean
cp /etc/resolv.conf "$root/etc/resolv.conf"
echo "127.0.1.1 $(hostname)" >>"$root/etc/hosts"
mount_in /proc -t proc proc
mount_in /sys -t sysfs sysfs
# Private, so that what is mounted on the chroot's /dev stays out of the host's.
mount_in /dev --bind /dev
mount --make-private "$root/dev"
mount_in /dev/pts --bind /dev/pts
mount_in /dev/shm -t tmpfs -o mode=1777 tmpfs
mount_in /tmp -t tmpfs -o mode=1777 tmpfs

# A user with sudo, as on a developer's machine: some tests check what a
# file that cannot be read does, which root would read anyway.
chroot "$root" useradd --create-home --shell /bin/bash builder
echo "builder ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/builder"
chmod 0440 "$root/etc/sudoers.d/builder"

stamp "cloning $head"
clone="$root/home/builder/mirelo"
git clone --quiet --no-hardlinks "$repo" "$clone"
git -C "$clone" checkout --quiet --detach "$head"
chroot "$root" chown -R builder:builder /home/builder/mirelo

in_chroot() {
  chroot "$root" /usr/sbin/runuser -u builder -- env -i HOME=/home/builder USER=builder LOGNAME=builder \
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin LANG=C.UTF-8 \
    bash -c "cd /home/builder/mirelo && $1"
}

stamp "scripts/install-deps.sh"
start=$(date +%s)
in_chroot scripts/install-deps.sh
stamp "install-deps took $(seconds_since "$start") s; it downloaded" \
  "$(du -sm "$root/var/cache/apt/archives" | cut -f1) MB, and the chroot holds $(du -sm --exclude=home "$root" | cut -f1) MB"

stamp "scripts/test.sh"
start=$(date +%s)
status=0
in_chroot scripts/test.sh || status=$?
stamp "test.sh took $(seconds_since "$start") s and exited with $status"
exit "$status"
