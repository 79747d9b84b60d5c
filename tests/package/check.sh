#!/usr/bin/env bash
# Tries a Korvid package the way a technician gets it. Installs the .deb with
# apt-get in a clean Debian 12 root, without recommended packages (so its
# Depends alone must be enough), then checks:
#   - korvid-cli reads a demonstration recording;
#   - korvid opens that recording under Xvfb as an ordinary user (screenshot);
#   - the user's data folder got its starter catalogue, and nothing was
#     written beside the executable;
#   - the desktop file, the metainfo and the MIME types validate and are
#     registered, so a double click on a recording opens Korvid;
#   - the package removes cleanly.
#
#   sudo tests/package/check.sh [build/korvid_VERSION_amd64.deb]
#
# Needs root (debootstrap, chroot, mounts) and the network to a Debian
# mirror. The clean root is made once by debootstrap and reused; each run
# works on an overlay over it that is thrown away at the end.
#
#   KORVID_PKGROOT    where the clean root is kept (/var/tmp/korvid-pkgroot)
#   KORVID_DISPLAY    the Xvfb display this script starts (:99)
#   KORVID_CHECK_OUT  where the screenshot and logs go (build/package-check)
#   KORVID_MIRROR     the Debian mirror (http://deb.debian.org/debian)
set -euo pipefail
cd "$(dirname "$0")/../.."

deb=${1:-$(ls -t build/korvid_*_amd64.deb 2>/dev/null | head -n 1 || true)}
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
  echo "check.sh: no package; run ./package.sh first or name the .deb" >&2
  exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "check.sh: needs root for debootstrap, chroot and mounts" >&2
  exit 2
fi
deb=$(realpath "$deb")
pkgroot=${KORVID_PKGROOT:-/var/tmp/korvid-pkgroot}
display=${KORVID_DISPLAY:-:99}
out=$(realpath -m "${KORVID_CHECK_OUT:-build/package-check}")
mirror=${KORVID_MIRROR:-http://deb.debian.org/debian}
user=tech
userdata=/home/$user/.local/share/Korvid/Korvid
demo=/usr/share/korvid/DEMO/g16a.osd

./scripts/setup-deps.sh debootstrap xvfb xauth imagemagick xdotool
mkdir -p "$out"

base=$pkgroot/base
root=$pkgroot/root
upper=$pkgroot/upper
overlay_work=$pkgroot/overlay-work
apt_archives=$pkgroot/apt-archives  # downloaded packages, kept between runs

if [ ! -e "$base/.korvid-base-complete" ]; then
  echo "== Making a clean Debian 12 root in $base (once)"
  rm -rf "$base"
  debootstrap --variant=minbase bookworm "$base" "$mirror"
  touch "$base/.korvid-base-complete"
fi

mounts=()
xvfb_pid=
korvid_pid=
cleanup() {
  if [ -n "$korvid_pid" ]; then kill "$korvid_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" || true
  done
  rm -rf "$upper" "$overlay_work"
}
trap cleanup EXIT

mount_at() {  # mount ARGS... TARGET, remembered for the clean-up
  mount "$@"
  mounts+=("${@: -1}")
}

in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then
    echo "  ok    $what"
  else
    echo "  FAIL  $what"
    failures=$((failures + 1))
  fi
}

echo "== Fresh root: an overlay over $base"
rm -rf "$upper" "$overlay_work"
mkdir -p "$upper" "$overlay_work" "$root" "$apt_archives"
mount_at -t overlay overlay -o "lowerdir=$base,upperdir=$upper,workdir=$overlay_work" "$root"
mount_at -t proc proc "$root/proc"
mount_at --bind /dev "$root/dev"
mount_at --bind /dev/pts "$root/dev/pts"
mount_at -t tmpfs tmpfs "$root/dev/shm"
mount_at --bind "$apt_archives" "$root/var/cache/apt/archives"
mkdir -p /tmp/.X11-unix "$root/tmp/.X11-unix"
mount_at --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
package=/tmp/$(basename "$deb")

echo "== apt-get install $package (no recommended packages)"
in_root apt-get update -qq
before=$(in_root dpkg-query -W -f='${Package}\n' | wc -l)
in_root apt-get install -y -qq --no-install-recommends "$package" >"$out/apt-install.log" 2>&1 ||
  { cat "$out/apt-install.log"; exit 1; }
after=$(in_root dpkg-query -W -f='${Package}\n' | wc -l)
echo "  $((after - before)) packages installed, korvid among them"
echo "  Depends: $(in_root dpkg-query -W -f='${Depends}' korvid)"
installed() { in_root dpkg-query -W -f='${Status}' korvid | grep -q "install ok installed"; }
check "korvid is installed" installed
no_missing_library() { ! in_root ldd /usr/bin/korvid /usr/bin/korvid-cli | grep "not found"; }
check "every library of korvid and korvid-cli is there" no_missing_library
for file in /usr/share/qt6/translations/qtbase_ru.qm \
  /usr/lib/x86_64-linux-gnu/qt6/plugins/iconengines/libqsvgicon.so \
  /usr/lib/x86_64-linux-gnu/qt6/plugins/imageformats/libqsvg.so \
  /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqxcb.so; do
  check "Qt loads $file" test -e "$root$file"
done

echo "== korvid-cli info $demo"
in_root korvid-cli info "$demo" | tee "$out/info.json"
echo
check "korvid-cli info reads the demonstration recording" grep -q '"channels"' "$out/info.json"

echo "== korvid $demo, as the user $user, on Xvfb $display"
in_root useradd -m -s /bin/bash "$user"
if [ -e "/tmp/.X${display#:}-lock" ]; then
  echo "check.sh: display $display is taken; choose another with KORVID_DISPLAY" >&2
  exit 2
fi
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
chroot "$root" /usr/bin/setpriv --reuid="$user" --regid="$user" --init-groups \
  /usr/bin/env -i HOME="/home/$user" USER="$user" LANG=C.UTF-8 PATH=/usr/bin:/bin DISPLAY="$display" \
  korvid "$demo" >"$out/korvid.log" 2>&1 &
korvid_pid=$!
window=
for _ in $(seq 30); do
  window=$(DISPLAY=$display xdotool search --onlyvisible --name 'g16a\.osd' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$korvid_pid" 2>/dev/null || break
  sleep 1
done
sleep 2  # the splash closes a second after start
import -display "$display" -window root "$out/korvid.png"
echo "  window: $(DISPLAY=$display xdotool getwindowname "$window" 2>/dev/null || echo none)"
echo "  screenshot: $out/korvid.png"
check "korvid shows the recording in its window" test -n "$window"
check "korvid is still running" kill -0 "$korvid_pid"
colours=$(convert "$out/korvid.png" -format %k info:)
check "the screenshot has a picture ($colours colours)" test "$colours" -gt 16
kill "$korvid_pid" 2>/dev/null || true
wait "$korvid_pid" 2>/dev/null || true
korvid_pid=

echo "== The user's data folder $userdata"
in_root ls -l "$userdata" | sed 's/^/  /'
check "the starter catalogue was copied" cmp "$root/usr/share/korvid/namelist.dat" "$root$userdata/namelist.dat"
check "the copy belongs to the user" test "$(in_root stat -c %U "$userdata/namelist.dat")" = "$user"
check "nothing was written beside the executable" test ! -e "$root/usr/bin/namelist.dat" -a ! -e "$root/usr/bin/tempfile.tmp"

echo "== Desktop integration"
in_root apt-get install -y -qq --no-install-recommends desktop-file-utils shared-mime-info appstream \
  >"$out/apt-desktop.log" 2>&1 || { cat "$out/apt-desktop.log"; exit 1; }
check "korvid.desktop validates" in_root desktop-file-validate /usr/share/applications/korvid.desktop
in_root appstreamcli validate --no-net /usr/share/metainfo/korvid.metainfo.xml >"$out/appstream.log" 2>&1 || true
sed 's/^/  | /' "$out/appstream.log"
no_errors() { ! grep -q '^E:' "$1"; }
check "the metainfo has no errors" no_errors "$out/appstream.log"
check "*.osd is a Korvid recording" grep -q 'application/x-korvid-recording:\*\.osd' "$root/usr/share/mime/globs2"
check "*.osc is a Korvid channel set" grep -q 'application/x-korvid-channel-set:\*\.osc' "$root/usr/share/mime/globs2"
check "recordings open with korvid.desktop" \
  grep -q '^application/x-korvid-recording=.*korvid\.desktop' "$root/usr/share/applications/mimeinfo.cache"
for page in korvid korvid-cli; do
  check "man page $page" gzip -t "$root/usr/share/man/man1/$page.1.gz"
done

echo "== apt-get purge korvid"
in_root apt-get purge -y -qq korvid >"$out/apt-purge.log" 2>&1
check "removing leaves no program files" test ! -e "$root/usr/share/korvid" -a ! -e "$root/usr/bin/korvid"

echo
if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "every check passed"
