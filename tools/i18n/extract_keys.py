#!/usr/bin/env python3
"""Build the English dictionary from the product's behaviour document.

The document lists every dictionary key in a compact form under the line
starting with "Complete key list" and quotes the English texts next to the
keys throughout, mostly as "Text" (`key`). Texts it quotes in a shape the
patterns below cannot pair, and texts it never quotes, come from
en_manual.json beside this script ("picked" and "written").

Usage:
  extract_keys.py DOCUMENT [--out-dir DIR] [--lists-dir DIR] [--report]

Writes en.json (key -> text in key-list order) into --out-dir, and keys.txt
and templates.json (template key -> slot names) into --lists-dir. Exits non-zero when a key stays
without text, when two quotes of one key disagree, or when a text loses a
slot of its template.
"""

from __future__ import annotations

import argparse
import json
import re
import sys
from collections import OrderedDict
from pathlib import Path

HERE = Path(__file__).resolve().parent

# Namespace sizes and template counts the key list announces; a parse that
# disagrees means the list syntax changed under us.
EXPECTED = {
    "serverSettings": (261, 21),
    "social": (240, 22),
    "chat": (108, 9),
    "settings": (102, 13),
    "errors": (76, 0),
    "channelSidebar": (68, 6),
    "moderation": (65, 10),
    "voice": (63, 4),
    "serverPermissions": (50, 0),
    "app": (44, 8),
    "login": (43, 1),
    "screenShare": (32, 3),
    "profile": (30, 3),
    "notifications": (28, 6),
    "common": (25, 3),
    "members": (23, 0),
    "inviteModal": (18, 2),
    "createServer": (17, 0),
    "serverManage": (15, 1),
    "pushToTalk": (7, 0),
    "externalLink": (7, 0),
    "connection": (6, 0),
    "serverSidebar": (6, 0),
    "mentions": (5, 0),
    "presence": (5, 0),
    "empty": (4, 0),
    "typing": (3, 3),
    "signalr": (3, 1),
    "invite": (2, 0),
}
TOTAL_KEYS = 1356
TOTAL_TEMPLATES = 116

SLOT_RE = re.compile(r"\{([A-Za-z0-9_]+)\}")


def slots_of(text: str) -> list[str]:
    seen: list[str] = []
    for name in SLOT_RE.findall(text):
        if name not in seen:
            seen.append(name)
    return seen


# ---------------------------------------------------------------------------
# Key list


def _expand(body: str) -> list[tuple[str, list[str] | None]]:
    """Expand `a.(b, c {x}); d` into [("a.b", None), ("a.c", ["x"]), ("d", None)]."""
    toks = re.findall(r"\{[^}]*\}|[A-Za-z0-9_.]+|[(),;]", body)
    pos = 0

    def seq(prefix: str) -> list[tuple[str, list[str] | None]]:
        nonlocal pos
        out: list[tuple[str, list[str] | None]] = []
        while pos < len(toks):
            tok = toks[pos]
            pos += 1
            if tok in ",;":
                continue
            if tok == ")":
                return out
            if tok.startswith("{") or tok == "(":
                raise ValueError(f"unexpected {tok!r} near token {pos}")
            if pos < len(toks) and toks[pos] == "(":
                pos += 1
                out += seq(prefix + tok)
                continue
            slots = None
            if pos < len(toks) and toks[pos].startswith("{"):
                slots = [s.strip() for s in toks[pos][1:-1].split(",")]
                pos += 1
            out.append((prefix + tok, slots))
        if prefix:
            raise ValueError(f"unclosed group {prefix!r}")
        return out

    return seq("")


def parse_key_list(lines: list[str]) -> "OrderedDict[str, list[str] | None]":
    starts = [i for i, line in enumerate(lines) if line.startswith("Complete key list")]
    if len(starts) != 1:
        raise SystemExit("expected exactly one line starting with 'Complete key list'")
    keys: "OrderedDict[str, list[str] | None]" = OrderedDict()
    seen_ns = []
    for line in lines[starts[0] + 1 :]:
        if line.startswith("**") or line.startswith("#"):
            break
        m = re.match(r"- (\w+) \((\d+)\): (.*)$", line)
        if not m:
            continue
        ns, count, body = m.group(1), int(m.group(2)), m.group(3)
        entries = _expand(body)
        templates = sum(1 for _, s in entries if s)
        if len(entries) != count:
            raise SystemExit(f"{ns}: list says {count} keys, parsed {len(entries)}")
        if EXPECTED.get(ns) != (count, templates):
            raise SystemExit(f"{ns}: parsed {count} keys / {templates} templates, expected {EXPECTED.get(ns)}")
        seen_ns.append(ns)
        for key, slots in entries:
            full = f"{ns}.{key}"
            if full in keys:
                raise SystemExit(f"duplicate key {full}")
            keys[full] = slots
    if sorted(seen_ns) != sorted(EXPECTED):
        raise SystemExit(f"namespaces differ: {sorted(set(EXPECTED) ^ set(seen_ns))}")
    templates = sum(1 for s in keys.values() if s)
    if len(keys) != TOTAL_KEYS or templates != TOTAL_TEMPLATES:
        raise SystemExit(f"parsed {len(keys)} keys / {templates} templates")
    return keys


# ---------------------------------------------------------------------------
# Quoted texts

TOKEN_RE = re.compile(r"`([^`]*)`|\"([^\"\n]*)\"")
KEYLIKE_RE = re.compile(r"^\.?[A-Za-z][A-Za-z0-9_]*(\.[A-Za-z0-9_]+)*$")
# Text allowed between a quote and the key it names: "Text" (`key`, "Text" `key`, "Text", `key`.
ADJACENT_RE = re.compile(r"^\s*[(,:]?\s*$")
# Text allowed between the keys of one run: `a`, `.b`; `c`.
RUN_GAP_RE = re.compile(r"^\s*[,;]?\s*(and |or )?$")


class Collector:
    def __init__(self, keys: "OrderedDict[str, list[str] | None]") -> None:
        self.keys = keys
        self.found: dict[str, list[tuple[str, int]]] = {}
        self.recent: list[str] = []  # absolute keys named lately, anchors for `.relative` ones

    def add(self, key: str, text: str, line_no: int) -> None:
        if key not in self.keys:
            return
        self.found.setdefault(key, [])
        if all(t != text for t, _ in self.found[key]):
            self.found[key].append((text, line_no))

    def resolve(self, ref: str) -> str | None:
        """Turn a relative reference like `.body` into a sibling of a key named shortly before."""
        if not ref.startswith("."):
            return ref if ref in self.keys else None
        rel = ref[1:].split(".")
        for anchor in reversed(self.recent):
            parts = anchor.split(".")
            for drop in range(len(rel), len(parts)):
                candidate = ".".join(parts[:-drop] + rel)
                if candidate in self.keys:
                    return candidate
        return None

    def note(self, key: str) -> None:
        self.recent.append(key)
        del self.recent[:-40]


def collect_line(col: Collector, line: str, line_no: int) -> None:
    # Table rows: | `key` | "Text" | and the error code tables | `auth.x` | "Text" |.
    row = re.match(r"^\|\s*`([A-Za-z0-9_.]+)`\s*\|\s*\"([^\"]*)\"\s*\|", line)
    if row:
        key, text = row.group(1), row.group(2)
        if key in col.keys:
            col.add(key, text, line_no)
        elif f"errors.api.{key}" in col.keys:
            col.add(f"errors.api.{key}", text, line_no)

    # Tokens in reading order; a code span counts as a key only when it names one,
    # so field names like `expiresAt` between quotes and keys do not split a list.
    tokens = []  # (kind, value, start, end); value is the resolved key for "key"
    for m in TOKEN_RE.finditer(line):
        if m.group(1) is None:
            tokens.append(("text", m.group(2), m.start(), m.end()))
            continue
        code = m.group(1)
        key = col.resolve(code) if KEYLIKE_RE.match(code) else None
        if key is None:
            tokens.append(("code", code, m.start(), m.end()))
            continue
        if not code.startswith("."):
            col.note(key)
        tokens.append(("key", key, m.start(), m.end()))

    # Group keys into runs of adjacent references: `a`, `.b`; `c`.
    runs: list[list[int]] = []
    for i, tok in enumerate(tokens):
        if tok[0] != "key":
            continue
        if runs and runs[-1][-1] == i - 1 and RUN_GAP_RE.match(line[tokens[i - 1][3] : tok[2]]):
            runs[-1].append(i)
        else:
            runs.append([i])

    prev_end_index = -1  # quotes after this token index may belong to the next run
    for run in runs:
        first = run[0]
        texts = [j for j in range(prev_end_index + 1, first) if tokens[j][0] == "text"]
        adjacent = tokens[first - 1][0] == "text" and ADJACENT_RE.match(line[tokens[first - 1][3] : tokens[first][2]])
        # Either the quotes sit right before the run (take the last ones), or
        # exactly one quote per key stands between this run and the last one.
        if (adjacent and len(texts) >= len(run)) or len(texts) == len(run):
            for i, j in zip(run, texts[-len(run) :]):
                col.add(tokens[i][1], tokens[j][1], line_no)
        prev_end_index = run[-1]


def collect_tables(col: Collector, lines: list[str]) -> None:
    """Tables that name their keys by rule rather than by quoting them."""
    for no, line in enumerate(lines, 1):
        # | `ManageRoles` | "Label" | "Description" |
        m = re.match(r"^\|\s*`([A-Z][A-Za-z]+)`\s*\|\s*\"([^\"]*)\"\s*\|\s*\"([^\"]*)\"\s*\|\s*$", line)
        if m:
            name = m.group(1)[0].lower() + m.group(1)[1:]
            col.add(f"serverPermissions.{name}.label", m.group(2), no)
            col.add(f"serverPermissions.{name}.description", m.group(3), no)
        # | `serverSettings.permissions.group.x.title` | "Title" | "Description" | ...
        m = re.match(r"^\|\s*`(serverSettings\.permissions\.group\.\w+)\.title`\s*\|\s*\"([^\"]*)\"\s*\|\s*\"([^\"]*)\"", line)
        if m:
            col.add(f"{m.group(1)}.title", m.group(2), no)
            col.add(f"{m.group(1)}.body", m.group(3), no)
        # | Tab | "Kicker" | "Title" | "Body" | for the server settings headers
        m = re.match(r"^\|\s*(General|Permissions|Roles|Emojis|Logs|Bans|Invites)\s*\|\s*\"([^\"]*)\"\s*\|\s*\"([^\"]*)\"\s*\|\s*\"([^\"]*)\"\s*\|\s*$", line)
        if m:
            tab = m.group(1)
            if tab == "General":
                names = ("serverSettings.general.headerKicker", "serverSettings.general.title", "serverSettings.general.body")
            else:
                base = "moderation" if tab == "Logs" else tab.lower()
                names = tuple(f"serverSettings.header.{base}{part}" for part in ("Kicker", "Title", "Body"))
            for key, text in zip(names, m.group(2, 3, 4)):
                col.add(key, text, no)


# ---------------------------------------------------------------------------


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("document", type=Path)
    ap.add_argument("--out-dir", type=Path, default=HERE.parent.parent / "src" / "i18n", help="where en.json goes")
    ap.add_argument("--lists-dir", type=Path, default=HERE, help="where keys.txt and templates.json go")
    ap.add_argument("--manual", type=Path, default=HERE / "en_manual.json")
    ap.add_argument("--report", action="store_true", help="list keys still without text and disagreements")
    args = ap.parse_args()

    lines = args.document.read_text(encoding="utf-8").split("\n")
    keys = parse_key_list(lines)

    col = Collector(keys)
    for no, line in enumerate(lines, 1):
        collect_line(col, line, no)
    collect_tables(col, lines)

    manual = {"picked": {}, "written": {}}
    if args.manual.exists():
        manual.update(json.loads(args.manual.read_text(encoding="utf-8")))
    for section in ("picked", "written"):
        unknown = sorted(set(manual[section]) - set(keys))
        if unknown:
            raise SystemExit(f"{args.manual.name} {section}: unknown keys {unknown}")
    both = sorted(set(manual["picked"]) & set(manual["written"]))
    if both:
        raise SystemExit(f"{args.manual.name}: keys both picked and written {both}")

    problems: list[str] = []
    notes: list[str] = []
    texts: "OrderedDict[str, str]" = OrderedDict()
    origin = {"quoted": 0, "picked": 0, "written": 0}
    for key, slots in keys.items():
        if key in manual["picked"]:
            text, kind = manual["picked"][key], "picked"
            quoted = [t for t, _ in col.found.get(key, []) if t != text]
            if quoted:
                notes.append(f"{key}: picked {text!r} over the paired quote(s) {quoted}")
        elif key in manual["written"]:
            text, kind = manual["written"][key], "written"
            if key in col.found:
                problems.append(f"{key}: written by hand but quoted as {col.found[key]}")
        elif key in col.found:
            variants = col.found[key]
            if len(variants) > 1:
                problems.append(f"{key}: quoted differently {variants}")
            text, kind = variants[0][0], "quoted"
        else:
            problems.append(f"{key}: no text")
            continue
        have = slots_of(text)
        if slots and sorted(have) != sorted(slots):
            problems.append(f"{key}: slots {have} but the list names {slots} ({text!r})")
        if not slots and have:
            problems.append(f"{key}: plain key with slots {have} ({text!r})")
        texts[key] = text
        origin[kind] += 1

    if args.report:
        for n in notes:
            print(n, file=sys.stderr)
    if args.report or problems:
        for p in problems:
            print(p, file=sys.stderr)
    if problems:
        print(f"{len(problems)} problem(s)", file=sys.stderr)
        return 1

    args.out_dir.mkdir(parents=True, exist_ok=True)
    args.lists_dir.mkdir(parents=True, exist_ok=True)
    (args.out_dir / "en.json").write_text(json.dumps(texts, ensure_ascii=False, indent=2) + "\n", encoding="utf-8")
    (args.lists_dir / "keys.txt").write_text("".join(k + "\n" for k in keys), encoding="utf-8")
    templates = OrderedDict((k, s) for k, s in keys.items() if s)
    (args.lists_dir / "templates.json").write_text(json.dumps(templates, ensure_ascii=False, indent=2) + "\n", encoding="utf-8")
    print(f"{len(keys)} keys, {len(templates)} templates; texts quoted {origin['quoted']}, picked by hand {origin['picked']}, written {origin['written']}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
