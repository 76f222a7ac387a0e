#!/bin/bash
# Makes this machine (Debian 12, as root) the Firebird server of a shop's tills:
# installs the Firebird 3 server, sets the SYSDBA password, makes the data
# folder, requires wire encryption and keeps legacy authentication off,
# starts the server and checks that it answers. Run again, it changes nothing
# and says so. At the end it offers to create the shop's database and prints
# the TILO.INI lines of each till.
#
#   scripts/server-setup.sh [--port N] [--data DIR] [--root DIR] [--bind ADDR]
#                           [--create NAME.FDB | --no-create] [--tilo PROGRAM]
#   scripts/server-setup.sh --stop [--port N] [--root DIR]   (a server this script started itself)
#
#   --port    the server's port (3050)
#   --data    the folder of the shop's databases, owned by firebird (/var/lib/tilo)
#   --root    Firebird's configuration folder (/etc/firebird/3.0, the packaged
#             server). Another folder makes a server instance of its own there:
#             its own firebird.conf, security database and lock files, beside
#             the packaged one, which is left alone.
#   --bind    the address the server listens on (all of them)
#   --create  the database file to create in the data folder at the end
#   --tilo    the tilo program that creates it (tilo on the PATH, else the build's)
#
# The SYSDBA password comes from $TILO_SYSDBA_PASSWORD, else it is asked on
# the terminal without echo; it is never given on a command line.
set -euo pipefail

PORT=3050
DATA=/var/lib/tilo
SYSTEM_ROOT=/etc/firebird/3.0
ROOT=$SYSTEM_ROOT
BIND=
CREATE=
NO_CREATE=0
TILO=
ACTION=setup
LIBROOT=/usr/lib/x86_64-linux-gnu/firebird/3.0
SYSTEM_SECDB=/var/lib/firebird/3.0/system/security3.fdb

die() { echo "server-setup : $*" >&2; exit 1; }
say() { echo "$*"; }

while [ $# -gt 0 ]; do
  case "$1" in
  --port) PORT="${2:-}"; shift 2 ;;
  --data) DATA="${2:-}"; shift 2 ;;
  --root) ROOT="${2:-}"; shift 2 ;;
  --bind) BIND="${2:-}"; shift 2 ;;
  --create) CREATE="${2:-}"; shift 2 ;;
  --no-create) NO_CREATE=1; shift ;;
  --tilo) TILO="${2:-}"; shift 2 ;;
  --stop) ACTION=stop; shift ;;
  -h | --help) sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) die "option inconnue : $1 (voir --help)" ;;
  esac
done
case "$PORT" in '' | *[!0-9]*) die "port invalide : $PORT" ;; esac
case "$DATA" in /*) ;; *) die "le dossier des données doit être un chemin absolu : $DATA" ;; esac
case "$ROOT" in /*) ;; *) die "le dossier de configuration doit être un chemin absolu : $ROOT" ;; esac
ROOT=${ROOT%/}
[ "$(id -u)" = 0 ] || die "à lancer en root (sudo $0)"

OWN=0 # an instance of its own beside the packaged server
[ "$ROOT" != "$SYSTEM_ROOT" ] && OWN=1
if [ $OWN = 1 ]; then
  SECDB=$ROOT/security3.fdb
  PIDFILE=$ROOT/server.pid
  RUNENV="FIREBIRD=$ROOT FIREBIRD_LOCK=$ROOT/lock"
else
  SECDB=$SYSTEM_SECDB
  PIDFILE=/run/tilo-fbguard.pid
  RUNENV=
fi
CONF=$ROOT/firebird.conf
HOST=127.0.0.1
case "$BIND" in '' | 0.0.0.0 | '*') ;; *) HOST=$BIND ;; esac
SERVER=$HOST
[ "$PORT" != 3050 ] && SERVER="$HOST/$PORT"

systemd_runs() { [ $OWN = 0 ] && [ -d /run/systemd/system ] && command -v systemctl >/dev/null; }
listening() { (exec 3<>"/dev/tcp/$HOST/$PORT") 2>/dev/null; }
our_pid_runs() { [ -f "$PIDFILE" ] && kill -0 "$(cat "$PIDFILE")" 2>/dev/null; }

stop_server() {
  if systemd_runs; then
    systemctl stop firebird3.0
  elif our_pid_runs; then
    kill -TERM "$(cat "$PIDFILE")"
  elif listening; then
    die "un serveur Firebird que ce script n'a pas démarré écoute sur le port $PORT : arrêtez-le, puis relancez"
  fi
  # a server still starting up may miss the request: it is repeated, and a
  # server of this script's own that never ends is killed
  local i=0
  while our_pid_runs || listening; do
    i=$((i + 1))
    if our_pid_runs; then
      [ $((i % 10)) = 0 ] && kill -TERM "$(cat "$PIDFILE")" 2>/dev/null
      [ $i = 100 ] && kill -KILL "$(cat "$PIDFILE")" 2>/dev/null
    fi
    [ $i -gt 150 ] && die "le serveur sur le port $PORT ne s'arrête pas"
    sleep 0.1
  done
  rm -f "$PIDFILE"
}

start_server() {
  if systemd_runs; then
    systemctl enable --now firebird3.0 >/dev/null 2>&1 || systemctl start firebird3.0
  elif [ $OWN = 1 ]; then
    su -s /bin/sh firebird -c \
      "$RUNENV exec /usr/sbin/firebird >>$ROOT/server.log 2>&1 & echo \$! >$PIDFILE"
  else
    su -s /bin/sh firebird -c "/usr/sbin/fbguard -pidfile $PIDFILE -daemon -forever" ||
      die "impossible de démarrer fbguard"
  fi
  local i=0
  until listening; do
    i=$((i + 1))
    [ $i -gt 150 ] && die "le serveur Firebird ne démarre pas sur le port $PORT"
    sleep 0.1
  done
}

# isql-fb with the password in its environment, never on its command line.
isql_as_sysdba() { ISC_USER=SYSDBA ISC_PASSWORD="$PW" isql-fb -q "$@"; }

# The server answers with the password and may write in the data folder: a
# database made there and dropped again.
answers() {
  local probe="$DATA/.tilo-probe-$$.fdb"
  echo "create database '$SERVER:$probe'; drop database;" | isql_as_sysdba >/dev/null 2>&1
}

if [ "$ACTION" = stop ]; then
  stop_server
  say "Serveur Firebird arrêté (port $PORT)."
  exit 0
fi

# ---- the password ----------------------------------------------------------
if [ -n "${TILO_SYSDBA_PASSWORD:-}" ]; then
  PW=$TILO_SYSDBA_PASSWORD
elif [ -t 0 ]; then
  read -rs -p "Mot de passe SYSDBA du serveur : " PW; echo
  read -rs -p "Confirmation : " PW2; echo
  [ "$PW" = "$PW2" ] || die "les deux mots de passe diffèrent"
else
  die "mot de passe SYSDBA : mettez-le dans TILO_SYSDBA_PASSWORD ou lancez depuis un terminal"
fi
[ -n "$PW" ] || die "le mot de passe SYSDBA est vide"
# a quote of the password doubled inside the SQL literal
SQLPW=${PW//\'/\'\'}

CHANGES=()

# ---- the packages -----------------------------------------------------------
PACKAGES=(firebird3.0-server firebird3.0-utils)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  say "Installation de ${missing[*]}..."
  # the package would ask for a password of its own: this script sets it below
  DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >/dev/null
  CHANGES+=("paquets installés : ${missing[*]}")
fi

# ---- an instance of its own: its root beside the packaged files --------------
if [ $OWN = 1 ]; then
  mkdir -p "$ROOT/lock"
  for x in UDF intl lib plugins firebird.msg fbtrace.conf; do
    [ -e "$ROOT/$x" ] || ln -s "$LIBROOT/$x" "$ROOT/$x"
  done
  [ -f "$ROOT/plugins.conf" ] || cp "$SYSTEM_ROOT/plugins.conf" "$ROOT/plugins.conf"
  if [ ! -f "$CONF" ]; then
    cp "$SYSTEM_ROOT/firebird.conf" "$CONF"
    CHANGES+=("configuration créée : $CONF")
  fi
  if [ ! -f "$ROOT/databases.conf" ]; then
    echo "security.db = $SECDB" >"$ROOT/databases.conf"
  fi
  if [ ! -f "$SECDB" ]; then
    cp "$SYSTEM_SECDB" "$SECDB"
    CHANGES+=("base de sécurité créée : $SECDB")
  fi
  chown -R firebird:firebird "$ROOT"
fi
[ -f "$CONF" ] || die "configuration introuvable : $CONF"

# ---- the data folder ---------------------------------------------------------
if [ ! -d "$DATA" ]; then
  mkdir -p "$DATA"
  CHANGES+=("dossier des données créé : $DATA")
fi
if [ "$(stat -c %U:%G "$DATA")" != firebird:firebird ]; then
  chown firebird:firebird "$DATA"
  CHANGES+=("dossier des données confié à l'utilisateur firebird")
fi
if [ "$(stat -c %a "$DATA")" != 770 ]; then
  chmod 770 "$DATA"
  CHANGES+=("droits du dossier des données : 770")
fi

# ---- firebird.conf -------------------------------------------------------------
CONF_CHANGED=0
# Sets "KEY = VALUE" (the last active line of KEY wins in Firebird; there is one).
set_conf() {
  local key=$1 value=$2 current
  current=$(sed -n -E "s/^[[:space:]]*$key[[:space:]]*=[[:space:]]*//p" "$CONF" | tail -n 1 | sed -E 's/[[:space:]]+$//')
  if grep -Eq "^[[:space:]]*$key[[:space:]]*=" "$CONF"; then
    [ "$current" = "$value" ] && return 0
    sed -i -E "/^[[:space:]]*$key[[:space:]]*=/d" "$CONF"
  fi
  echo "$key = $value" >>"$CONF"
  CONF_CHANGED=1
  CHANGES+=("firebird.conf : $key = $value")
}
set_conf WireCrypt Required
set_conf AuthServer Srp
set_conf RemoteServicePort "$PORT"
set_conf RemoteBindAddress "$BIND"
if [ $OWN = 1 ]; then
  set_conf SecurityDatabase "$SECDB"
fi

# ---- the server ----------------------------------------------------------------
if [ $OWN = 1 ] && listening && ! our_pid_runs; then
  die "le port $PORT est pris par un autre serveur : choisissez-en un autre (--port)"
fi
RUNNING=0
if systemd_runs; then
  systemctl is-active --quiet firebird3.0 && RUNNING=1
else
  listening && RUNNING=1
fi
if [ $RUNNING = 1 ] && [ $CONF_CHANGED = 1 ]; then
  stop_server
  RUNNING=0
  CHANGES+=("serveur redémarré pour sa nouvelle configuration")
fi
if [ $RUNNING = 0 ]; then
  start_server
  CHANGES+=("serveur démarré")
fi

# ---- the SYSDBA password ---------------------------------------------------------
if ! answers; then
  # the security database is the server's while it runs: set it in between
  stop_server
  echo "create or alter user SYSDBA password '$SQLPW' using plugin Srp; commit;" |
    env $RUNENV isql-fb -q -user SYSDBA "$SECDB" >/dev/null ||
    die "impossible de changer le mot de passe SYSDBA dans $SECDB"
  chown firebird:firebird "$SECDB"
  start_server
  CHANGES+=("mot de passe SYSDBA changé")
  answers || die "le serveur ne répond pas sur $SERVER avec ce mot de passe, ou ne peut écrire dans $DATA"
fi

if [ ${#CHANGES[@]} -eq 0 ]; then
  say "Rien n'a changé : le serveur Firebird était déjà prêt ($SERVER, données dans $DATA)."
else
  say "Modifications :"
  for c in "${CHANGES[@]}"; do say "  - $c"; done
  say "Le serveur Firebird répond sur $SERVER ; les données vont dans $DATA."
fi

# ---- the shop's database -----------------------------------------------------------
NAME=$CREATE
if [ -z "$NAME" ] && [ $NO_CREATE = 0 ] && [ -t 0 ]; then
  read -r -p "Créer maintenant la base de la boutique ? Nom du fichier (ex. D01_MARVEK_$(date +%Y).FDB, vide : non) : " NAME
fi
DBFILE=${NAME:+$DATA/$NAME}
if [ -n "$NAME" ]; then
  case "$NAME" in */* | *..* | -*) die "nom de fichier invalide : $NAME" ;; esac
  if [ -z "$TILO" ]; then
    TILO=$(command -v tilo || true)
    [ -z "$TILO" ] && [ -x "$(dirname "$0")/../build/tilo" ] && TILO="$(dirname "$0")/../build/tilo"
  fi
  if [ -z "$TILO" ] || [ ! -x "$TILO" ]; then
    say "Programme tilo introuvable ici : créez la base depuis un poste avec"
    say "  ISC_USER=SYSDBA ISC_PASSWORD=... tilo --create-database <adresse du serveur>:$DBFILE"
  elif [ -f "$DBFILE" ]; then
    say "La base $DBFILE existe déjà : elle est laissée telle quelle."
  else
    home=$(mktemp -d)
    ISC_USER=SYSDBA ISC_PASSWORD="$PW" TILO_HOME="$home" QT_QPA_PLATFORM=offscreen \
      "$TILO" --create-database "$SERVER:$DBFILE" || { rm -rf "$home"; die "la base n'a pas été créée"; }
    rm -rf "$home"
  fi
fi

# ---- what each till needs ----------------------------------------------------------
ADDRESS=$(hostname -I 2>/dev/null | awk '{print $1}')
[ -n "$ADDRESS" ] || ADDRESS=$(hostname)
[ "$PORT" != 3050 ] && ADDRESS="$ADDRESS/$PORT"
SHOWN_PW="(le mot de passe SYSDBA)"
[ -t 1 ] && SHOWN_PW=$PW
say ""
say "Dans le TILO.INI de chaque caisse, section [PARAM] (ouvrez le port $PORT du pare-feu de ce serveur) :"
say "SERVER=1"
say "IP_ADR=$ADDRESS"
say "DB_PATH=${DBFILE:-$DATA/D01_MARVEK_$(date +%Y).FDB}"
say "DB_USER=SYSDBA"
say "DB_PASSWORD=$SHOWN_PW"
