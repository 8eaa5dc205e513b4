#!/usr/bin/env bash
# A precompiled header must never hide a missing include: a file is given it
# only when the file itself reaches every header in it, through its own
# includes or the project's headers, and an include under #if does not count.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
qt=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
printf '#include <QString>\n#include <QVariant>\n' >"$work/candidates.h"
printf '#pragma once\n#include <QVariant>\n' >"$work/src/Holder.h"
printf '#pragma once\n#ifdef SOMETIMES\n#include <QVariant>\n#endif\n#include <QString>\n' >"$work/src/Maybe.h"
for n in 1 2 3 4; do printf '#include <QVariant>\nint f%s();\n' "$n" >"$work/src/Own$n.cpp"; done
printf '#include "Holder.h"\n' >"$work/src/Through.cpp"
printf '#include <QString>\nint g() { return QVariant(1).toInt(); }\n' >"$work/src/Leans.cpp"
printf '#include "Maybe.h"\n' >"$work/src/Conditional.cpp"

out=$(python3 "$root/cmake/own_pch.py" "$work/cache.json" "$work/candidates.h" "$qt" "$work/src" -- "$work"/src/*.cpp)
headers=$(sed -n 1p <<<"$out")
without=$(sed -n 2p <<<"$out" | tr ';' '\n' | xargs -r -n1 basename | sort | tr '\n' ' ')
status=0
[ "$headers" = "<QVariant>" ] || { echo "precompiled: '$headers', expected <QVariant>"; status=1; }
[ "$without" = "Conditional.cpp Leans.cpp " ] || { echo "compiled without it: '$without', expected Conditional.cpp Leans.cpp"; status=1; }

# Fewer files than are worth a header get none.
out=$(python3 "$root/cmake/own_pch.py" "$work/cache.json" "$work/candidates.h" "$qt" "$work/src" -- "$work/src/Own1.cpp")
[ "$(sed -n 1p <<<"$out")" = "" ] || { echo "one file got a precompiled header: $out"; status=1; }
exit $status
