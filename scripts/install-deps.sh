#!/bin/sh
# Installs everything Tilo needs to build, run, test and benchmark on Debian 12.
# Safe to run again: apt-get skips what is already there.
set -e
PKGS="build-essential cmake ninja-build pkg-config ccache clang-format
 qt6-base-dev qt6-base-dev-tools libgl-dev
 firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
 libzint-dev
 libgtest-dev libgmock-dev libbenchmark-dev
 fonts-liberation fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra
 xvfb xauth poppler-utils procps"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  # the server package must not try to start a service inside a container
  $SUDO sh -c 'printf "#!/bin/sh\nexit 101\n" > /usr/sbin/policy-rc.d; chmod +x /usr/sbin/policy-rc.d' || true
  $SUDO apt-get install -y -qq --no-install-recommends $missing
  $SUDO rm -f /usr/sbin/policy-rc.d || true
fi
