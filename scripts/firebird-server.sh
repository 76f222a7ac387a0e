#!/bin/bash
# Starts or stops a Firebird server on 127.0.0.1:3050 for the networked tests.
#   scripts/firebird-server.sh start   -> prints nothing, exits 0 when the server answers
#   scripts/firebird-server.sh stop    -> stops only a server this script started
# The SYSDBA password is $TILO_TEST_FB_PASSWORD (default "tilotest").
set -e
PW="${TILO_TEST_FB_PASSWORD:-tilotest}"
STATE=/tmp/tilo-fbserver
PIDFILE=$STATE/fbguard.pid
SECDB=/var/lib/firebird/3.0/system/security3.fdb

listening() {
  (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null
}

answers() {
  echo "select 1 from rdb\$database;" | isql-fb -q -user SYSDBA -password "$PW" 127.0.0.1:employee >/dev/null 2>&1 ||
  echo "create database '127.0.0.1:$STATE/probe.fdb' user 'SYSDBA' password '$PW'; drop database;" | isql-fb -q >/dev/null 2>&1
}

case "$1" in
start)
  mkdir -p "$STATE"
  chown firebird:firebird "$STATE" 2>/dev/null || chmod 777 "$STATE"
  if listening; then
    if answers; then exit 0; fi
    echo "A Firebird server already listens on 3050 but refuses the test password." >&2
    exit 1
  fi
  # The password lives in the security database; set it while no server holds it.
  echo "create or alter user SYSDBA password '$PW' using plugin Srp; commit;" |
    isql-fb -q -user SYSDBA "$SECDB" >/dev/null
  chown firebird:firebird "$SECDB" 2>/dev/null || true
  rm -f "$PIDFILE"
  su -s /bin/sh firebird -c "/usr/sbin/fbguard -pidfile $PIDFILE -daemon -forever" || {
    echo "Cannot start fbguard" >&2; exit 1; }
  i=0
  while ! listening; do
    i=$((i + 1))
    if [ $i -gt 100 ]; then echo "Firebird server did not start" >&2; exit 1; fi
    sleep 0.1
  done
  touch "$STATE/started-by-us"
  ;;
stop)
  if [ -f "$STATE/started-by-us" ] && [ -f "$PIDFILE" ]; then
    kill "$(cat "$PIDFILE")" 2>/dev/null || true
    i=0
    while listening && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
    rm -f "$STATE/started-by-us" "$PIDFILE"
  fi
  ;;
*)
  echo "usage: $0 start|stop" >&2
  exit 2
  ;;
esac
