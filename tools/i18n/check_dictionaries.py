#!/usr/bin/env python3
"""Check the English and Turkish dictionaries against the key list.

Both dictionaries must be flat JSON objects of non-empty strings holding
exactly the keys of the key list (tests/fixtures/i18n/keys.txt, the one the
tests read, then the client's own keys in client-keys.txt), in that order. Every {slot} of an English text
must appear in the Turkish text of the same key, and every slot that
templates.json names must appear in both.

Usage: check_dictionaries.py [--keys FILE] [--client-keys FILE] [--templates FILE] [EN_JSON TR_JSON]
Exits 0 when everything holds, 1 with one line per problem otherwise.
"""

from __future__ import annotations

import argparse
import json
import re
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
SLOT_RE = re.compile(r"\{([A-Za-z0-9_]+)\}")


def load_object(path: Path, problems: list[str]) -> dict[str, object]:
    """Load a JSON object, reporting duplicate keys that json.load would hide."""

    def no_duplicates(pairs: list[tuple[str, object]]) -> dict[str, object]:
        seen: dict[str, object] = {}
        for key, value in pairs:
            if key in seen:
                problems.append(f"{path.name}: duplicate key {key}")
            seen[key] = value
        return seen

    try:
        data = json.loads(path.read_text(encoding="utf-8"), object_pairs_hook=no_duplicates)
    except (OSError, UnicodeDecodeError, json.JSONDecodeError) as err:
        problems.append(f"{path}: cannot read: {err}")
        return {}
    if not isinstance(data, dict):
        problems.append(f"{path.name}: not a JSON object")
        return {}
    return data


def check_table(name: str, table: dict[str, object], keys: list[str], problems: list[str]) -> None:
    wanted = set(keys)
    present = set(table)
    for key in keys:
        if key not in present:
            problems.append(f"{name}: missing {key}")
    for key in table:
        if key not in wanted:
            problems.append(f"{name}: unknown key {key}")
    common = [k for k in table if k in wanted]
    if common != [k for k in keys if k in present]:
        problems.append(f"{name}: keys are not in key-list order")
    for key, value in table.items():
        if not isinstance(value, str):
            problems.append(f"{name}: {key} is not a string")
        elif not value.strip():
            problems.append(f"{name}: {key} is empty")


def check(keys: list[str], templates: dict[str, list[str]], en: dict[str, object], tr: dict[str, object]) -> list[str]:
    problems: list[str] = []
    if len(set(keys)) != len(keys):
        problems.append("keys list has duplicates")
    unknown_templates = sorted(set(templates) - set(keys))
    if unknown_templates:
        problems.append(f"templates.json names keys outside the list: {unknown_templates}")
    check_table("en", en, keys, problems)
    check_table("tr", tr, keys, problems)
    if set(en) != set(tr):
        problems.append(f"en and tr differ in {len(set(en) ^ set(tr))} key(s)")

    for key in keys:
        en_text, tr_text = en.get(key), tr.get(key)
        if not isinstance(en_text, str) or not isinstance(tr_text, str):
            continue
        en_slots = set(SLOT_RE.findall(en_text))
        tr_slots = set(SLOT_RE.findall(tr_text))
        for slot in sorted(en_slots - tr_slots):
            problems.append(f"tr: {key} lacks {{{slot}}}")
        for slot in sorted(tr_slots - en_slots):
            problems.append(f"tr: {key} has {{{slot}}}, which the English text does not")
        for slot in templates.get(key, []):
            if slot not in en_slots:
                problems.append(f"en: template {key} lacks {{{slot}}}")
        if not templates.get(key) and en_slots:
            problems.append(f"en: {key} has slots {sorted(en_slots)} but is not a template")
    return problems


def read_keys(path: Path) -> list[str]:
    lines = (line.strip() for line in path.read_text(encoding="utf-8").splitlines())
    return [line for line in lines if line and not line.startswith("#")]


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("en", nargs="?", type=Path, default=ROOT / "src" / "i18n" / "en.json")
    ap.add_argument("tr", nargs="?", type=Path, default=ROOT / "src" / "i18n" / "tr.json")
    ap.add_argument("--keys", type=Path, default=ROOT / "tests" / "fixtures" / "i18n" / "keys.txt")
    ap.add_argument("--client-keys", type=Path, default=ROOT / "tests" / "fixtures" / "i18n" / "client-keys.txt")
    ap.add_argument("--templates", type=Path, default=HERE / "templates.json")
    args = ap.parse_args()

    problems: list[str] = []
    keys = read_keys(args.keys) + read_keys(args.client_keys)
    templates = load_object(args.templates, problems)
    en = load_object(args.en, problems)
    tr = load_object(args.tr, problems)
    problems += check(keys, templates, en, tr)  # type: ignore[arg-type]

    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} problem(s)", file=sys.stderr)
        return 1
    print(f"ok: {len(keys)} keys, {len(templates)} templates in both dictionaries")
    return 0


if __name__ == "__main__":
    sys.exit(main())
