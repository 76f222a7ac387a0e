#!/bin/bash
# Dependencies point one way: checks every #include "..." of src/ against the
# table of allowed folder-to-folder edges below. Prints each offending file
# and include and fails when there is one.
#
#   scripts/check-layers.sh [SRC_DIR]
#
# A folder always includes its own files. "X" allows every header of X;
# "X:core" only its window-free headers: a window header is one that includes
# a Qt Widgets header, or another window header. No folder includes the window
# of another subsystem: app/ alone opens one subsystem's window from another
# (menu handlers, pickers passed in as functions). global/, report/ and db/
# are shared layers: their windows (messages, progress, the print preview, the
# lists of lookup tables) serve everyone.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SRC="${1:-$ROOT/src}"

subsystem_uses="global platform db users:core report counter:core checkout:core"
declare -A ALLOWED=(
    [global]=""
    [platform]="global"
    [report]="global"
    [db]="global platform"
    [users]="global platform db:core report"
    # counter comes before checkout: the payment reaches the counter's core,
    # never the other way (app/ hands the ticket over)
    [counter]="global platform db:core users:core report"
    [checkout]="global platform db:core users:core report counter:core"
    [pricing]="$subsystem_uses"
    [takings]="$subsystem_uses"
    [catalogue]="$subsystem_uses"
    [documents]="$subsystem_uses"
    [stock]="$subsystem_uses"
    [parties]="$subsystem_uses"
    [settings]="$subsystem_uses"
    [app]="global platform db users report counter checkout pricing takings catalogue documents stock parties settings"
    [.]="app" # main.cpp
)

widgets_dir=""
for d in /usr/include/*/qt6/QtWidgets /usr/include/qt6/QtWidgets; do
    if [ -d "$d" ]; then
        widgets_dir="$d"
        break
    fi
done
if [ -z "$widgets_dir" ]; then
    echo "check-layers: the Qt Widgets headers are not installed (qt6-base-dev)" >&2
    exit 2
fi
declare -A WIDGET_HEADER=()
for f in "$widgets_dir"/Q*; do
    WIDGET_HEADER[${f##*/}]=1
done

cd "$SRC"
mapfile -t FILES < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort)

# every project include, as "file<TAB>included path"; headers that include Qt Widgets
declare -a EDGES=()
declare -A WINDOW=()
while IFS=$'\t' read -r kind f inc; do
    if [ "$kind" = '"' ]; then
        EDGES+=("$f"$'\t'"$inc")
    elif [[ "$f" == *.h ]] && [ -z "${WINDOW[$f]:-}" ]; then
        name="${inc#QtWidgets/}"
        if [ -n "${WIDGET_HEADER[$name]:-}" ] || [ "$inc" != "$name" ]; then
            WINDOW[$f]=1
        fi
    fi
done < <(awk '
    match($0, /^[ \t]*#[ \t]*include[ \t]*["<][^">]*[">]/) {
        s = substr($0, RSTART, RLENGTH)
        sub(/^[ \t]*#[ \t]*include[ \t]*/, "", s)
        kind = substr(s, 1, 1)
        printf "%s\t%s\t%s\n", kind, FILENAME, substr(s, 2, length(s) - 2)
    }' "${FILES[@]}")

# a header that includes a window header is one too
changed=1
while [ "$changed" = 1 ]; do
    changed=0
    for e in "${EDGES[@]}"; do
        from="${e%%$'\t'*}"
        to="${e#*$'\t'}"
        case "$from" in *.h) ;; *) continue ;; esac
        if [ -n "${WINDOW[$to]:-}" ] && [ -z "${WINDOW[$from]:-}" ]; then
            WINDOW[$from]=1
            changed=1
        fi
    done
done

failures=0
checked=0
declare -A UNKNOWN=()
for e in "${EDGES[@]}"; do
    from="${e%%$'\t'*}"
    to="${e#*$'\t'}"
    case "$to" in */*) ;; *) continue ;; esac # generated headers of the build (tilo_version.h)
    checked=$((checked + 1))
    ff="."
    case "$from" in */*) ff="${from%%/*}" ;; esac
    tf="${to%%/*}"
    [ "$ff" = "$tf" ] && continue
    if [ -z "${ALLOWED[$ff]+set}" ]; then
        if [ -z "${UNKNOWN[$ff]:-}" ]; then
            echo "check-layers: src/$ff/ has no row in the table of scripts/check-layers.sh"
            UNKNOWN[$ff]=1
            failures=$((failures + 1))
        fi
        continue
    fi
    verdict="forbidden"
    for a in ${ALLOWED[$ff]}; do
        if [ "$a" = "$tf" ]; then
            verdict="ok"
        elif [ "$a" = "$tf:core" ]; then
            if [ -n "${WINDOW[$to]:-}" ]; then
                verdict="window"
            else
                verdict="ok"
            fi
        fi
    done
    case "$verdict" in
    ok) ;;
    window)
        echo "check-layers: src/$from includes \"$to\": a window of $tf/ (only app/ opens another subsystem's window)"
        failures=$((failures + 1))
        ;;
    *)
        echo "check-layers: src/$from includes \"$to\": $ff/ may not include $tf/ (allowed: ${ALLOWED[$ff]:-nothing})"
        failures=$((failures + 1))
        ;;
    esac
done

if [ "$failures" -gt 0 ]; then
    echo "check-layers: $failures forbidden include(s)"
    exit 1
fi
echo "check-layers: ${#FILES[@]} files, $checked includes, every edge allowed"
