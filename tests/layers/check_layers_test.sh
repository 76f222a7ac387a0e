#!/bin/bash
# scripts/check-layers.sh passes on the tree, and names the file and the
# include when a forbidden one is added (a copy of src/ is changed, never src/).
set -u
ROOT="$1"
CHECK="$ROOT/scripts/check-layers.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*"
    exit 1
}

"$CHECK" "$ROOT/src" || fail "the tree itself breaks the layers"

# file to change | include added | what the report must name
cases=(
    "checkout/reglement.cpp|counter/vente_caisse.h|src/checkout/reglement.cpp includes \"counter/vente_caisse.h\": a window of counter/"
    "db/dm.cpp|users/rights.h|src/db/dm.cpp includes \"users/rights.h\": db/ may not include users/"
    "counter/ticket.h|checkout/payment.h|src/counter/ticket.h includes \"checkout/payment.h\": counter/ may not include checkout/"
    "global/money.h|db/firebird/fb.h|src/global/money.h includes \"db/firebird/fb.h\": global/ may not include db/"
    "users/login.cpp|counter/main_menu.h|src/users/login.cpp includes \"counter/main_menu.h\": users/ may not include counter/"
    "report/report_page.h|platform/server_clock.h|src/report/report_page.h includes \"platform/server_clock.h\": report/ may not include platform/"
    "takings/recap.cpp|users/password.h|src/takings/recap.cpp includes \"users/password.h\": a window of users/"
    "catalogue/articles.cpp|stock/movements.h|src/catalogue/articles.cpp includes \"stock/movements.h\": catalogue/ may not include stock/"
    "pricing/promo.cpp|app/splash.h|src/pricing/promo.cpp includes \"app/splash.h\": pricing/ may not include app/"
    "newfolder/a.cpp|global/money.h|src/newfolder/ has no row in the table"
)
for c in "${cases[@]}"; do
    IFS='|' read -r file include expected <<<"$c"
    rm -rf "$work/src"
    cp -r "$ROOT/src" "$work/src"
    mkdir -p "$(dirname "$work/src/$file")"
    printf '#include "%s"\n' "$include" >>"$work/src/$file"
    out="$("$CHECK" "$work/src" 2>&1)" && fail "$file including $include passed"
    grep -qF "$expected" <<<"$out" || fail "$file including $include: expected '$expected' in: $out"
done

# what is allowed stays allowed: the core of counter and checkout from a coming folder, a window from app/
rm -rf "$work/src"
cp -r "$ROOT/src" "$work/src"
mkdir -p "$work/src/takings"
printf '#include "counter/ticket.h"\n#include "checkout/payment_flow.h"\n#include "report/preview.h"\n#include "users/rights.h"\n' \
    >"$work/src/takings/recap.cpp"
printf '#include "takings/recap.h"\n' >>"$work/src/app/till_wiring.cpp"
"$CHECK" "$work/src" >/dev/null || fail "allowed includes were refused"
echo "check-layers: passes on the tree, refuses ${#cases[@]} forbidden includes"
