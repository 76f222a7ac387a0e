#!/bin/bash
# A Firebird server of one's own on 127.0.0.1:PORT, for tests that stop and
# kill their server: the shared server on 3050 that other tests use is never
# touched. Its configuration, security database, lock files and data folder
# live in /tmp/tilo-fbserver-PORT.
#   scripts/firebird-own-server.sh start PORT   -> exits 0 once the server answers
#   scripts/firebird-own-server.sh stop PORT    -> SIGTERM, waits until it is gone
#   scripts/firebird-own-server.sh kill PORT    -> SIGKILL (a crash), waits until it is gone
#   scripts/firebird-own-server.sh data PORT    -> prints the folder for its databases
#   scripts/firebird-own-server.sh clean PORT   -> stops it and removes its folder
# The SYSDBA password is $TILO_TEST_FB_PASSWORD (default "tilotest"). Needs root
# (the server runs as user firebird, as the packaged one does).
set -e
cmd="$1"
PORT="$2"
case "$PORT" in
'' | *[!0-9]*) echo "usage: $0 start|stop|kill|data|clean PORT" >&2; exit 2 ;;
esac
[ "$PORT" = 3050 ] && { echo "3050 is the shared test server: use scripts/firebird-server.sh" >&2; exit 2; }
PW="${TILO_TEST_FB_PASSWORD:-tilotest}"
ROOT=/tmp/tilo-fbserver-$PORT
LIBROOT=/usr/lib/x86_64-linux-gnu/firebird/3.0
PIDFILE=$ROOT/server.pid

listening() {
  (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null
}

answers() {
  echo "select 1 from rdb\$database;" |
    isql-fb -q -user SYSDBA -password "$PW" "127.0.0.1/$PORT:$ROOT/security3.fdb" >/dev/null 2>&1
}

running() {
  [ -f "$PIDFILE" ] && kill -0 "$(cat "$PIDFILE")" 2>/dev/null
}

wait_gone() {
  local i=0
  while running || listening; do
    i=$((i + 1))
    [ $i -gt 100 ] && { echo "the server on $PORT does not stop" >&2; exit 1; }
    sleep 0.1
  done
  rm -f "$PIDFILE"
}

# A server just started may let a SIGTERM pass: asked again, then killed.
terminate() {
  local i=0
  while running && [ $i -lt 100 ]; do
    [ $((i % 20)) -eq 0 ] && kill -TERM "$(cat "$PIDFILE")" 2>/dev/null
    i=$((i + 1))
    sleep 0.1
  done
  running && kill -KILL "$(cat "$PIDFILE")" 2>/dev/null
  wait_gone
}

# The server's own root: the packaged binaries and plugins, its own
# configuration (port), its own security database and lock files.
prepare() {
  mkdir -p "$ROOT/lock" "$ROOT/data"
  for x in UDF intl lib plugins firebird.msg fbtrace.conf; do
    [ -e "$ROOT/$x" ] || ln -s "$LIBROOT/$x" "$ROOT/$x"
  done
  cp /etc/firebird/3.0/plugins.conf "$ROOT/plugins.conf"
  { cat /etc/firebird/3.0/firebird.conf
    echo "RemoteServicePort = $PORT"
    echo "RemoteBindAddress = 127.0.0.1"
    echo "SecurityDatabase = $ROOT/security3.fdb"
  } >"$ROOT/firebird.conf"
  echo "security.db = $ROOT/security3.fdb" >"$ROOT/databases.conf"
  if [ ! -f "$ROOT/security3.fdb" ]; then
    # a copy of the packaged security database, its SYSDBA password set
    # through this instance's own configuration (never the packaged file)
    cp /var/lib/firebird/3.0/system/security3.fdb "$ROOT/security3.fdb"
    echo "create or alter user SYSDBA password '$PW' using plugin Srp; commit;" |
      FIREBIRD=$ROOT FIREBIRD_LOCK=$ROOT/lock isql-fb -q -user SYSDBA "$ROOT/security3.fdb" >/dev/null ||
      { rm -f "$ROOT/security3.fdb"; echo "cannot set the SYSDBA password of $ROOT/security3.fdb" >&2; exit 1; }
  fi
  chown -R firebird:firebird "$ROOT"
  chmod 777 "$ROOT/data"
}

case "$cmd" in
start)
  if running && answers; then exit 0; fi
  if listening; then
    echo "something else listens on $PORT" >&2
    exit 1
  fi
  prepare
  su -s /bin/sh firebird -c \
    "FIREBIRD=$ROOT FIREBIRD_LOCK=$ROOT/lock exec /usr/sbin/firebird >>$ROOT/server.log 2>&1 & echo \$! >$PIDFILE"
  i=0
  until listening && answers; do
    i=$((i + 1))
    if [ $i -gt 150 ]; then echo "the server on $PORT did not start (see $ROOT/server.log)" >&2; exit 1; fi
    sleep 0.1
  done
  ;;
stop)
  terminate
  ;;
kill)
  running && kill -KILL "$(cat "$PIDFILE")" 2>/dev/null || true
  wait_gone
  ;;
data)
  echo "$ROOT/data"
  ;;
clean)
  terminate
  rm -rf "$ROOT"
  ;;
*)
  echo "usage: $0 start|stop|kill|data|clean PORT" >&2
  exit 2
  ;;
esac
