#!/usr/bin/env bash
# Lints every QML file under qml/ against a build's Parlino module (its qmldir and the C++ types'
# qmltypes) and fails on any warning, including the kinds qmllint only reports as information
# (unused imports, multi-line strings).
#
#   tools/qmllint.sh [build-dir]        default: build/asan; parlino_core must have been built
#
# Qt 6.4's qmllint has no --max-warnings, and its exit code cannot tell the one accepted message
# below from the others, so the script reads its JSON report instead.
#
# The one accepted message: 'Property "t" is a QJSValue property. It may or may not be a method.'
# `I18n.t` is deliberately a property holding a function: reading it in a binding makes that
# binding depend on the language, so every text switches at once. qmllint 6.4 files this under its
# broad "type" category, which also guards real type mismatches; only this exact message on `t` is
# let through, never the category.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/asan}
qmllint=${QMLLINT:-/usr/lib/qt6/bin/qmllint}
module="$build/qml/Parlino"
if [[ ! -f $module/qmldir || -z $(find "$module" -maxdepth 1 -name '*.qmltypes' -print -quit) ]]; then
    echo "qmllint.sh: no built Parlino module in $module (build parlino_core first)" >&2
    exit 2
fi
if [[ ! -x $qmllint ]]; then
    echo "qmllint.sh: $qmllint not found (set QMLLINT)" >&2
    exit 2
fi

mapfile -t files < <(find qml -name '*.qml' | sort)
report=$(mktemp)
trap 'rm -f "$report"' EXIT
"$qmllint" -I "$build/qml" --unused-imports warning --multiline-strings warning \
    --json "$report" "${files[@]}" >/dev/null 2>&1 || true

python3 - "$report" "${files[@]}" <<'EOF'
import json
import os
import sys

ACCEPTED = ('Property "t" is a QJSValue property. It may or may not be a method. '
            'Use a regular Q_INVOKABLE instead.')
# Printed before a file's type warnings; it says nothing on its own.
PREAMBLE = 'Type warnings occurred while evaluating file:'

report_path, expected = sys.argv[1], sys.argv[2:]
try:
    with open(report_path, encoding='utf-8') as handle:
        report = json.load(handle)
except (OSError, ValueError) as error:
    print(f'qmllint.sh: qmllint wrote no readable report ({error})', file=sys.stderr)
    sys.exit(2)

failures = 0
seen = set()
for entry in report.get('files', []):
    name = os.path.relpath(entry['filename'])
    seen.add(name)
    for warning in entry.get('warnings', []):
        kind, message = warning.get('type'), warning.get('message', '')
        if kind not in ('warning', 'critical') or message in (ACCEPTED, PREAMBLE):
            continue
        failures += 1
        where = f"{name}:{warning.get('line', 0)}:{warning.get('column', 0)}"
        print(f'{where}: {kind}: {message}')
        for suggestion in warning.get('suggestions', []):
            print(f"    suggestion: {suggestion.get('message', '')}")

missing = sorted(set(expected) - seen)
for name in missing:
    print(f'{name}: not checked (qmllint did not report on it)')
failures += len(missing)

print(f'qmllint: {len(expected)} files, {failures} problems', file=sys.stderr)
sys.exit(1 if failures else 0)
EOF
