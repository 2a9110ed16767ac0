#!/usr/bin/env python3
"""Fail when a source file includes a header from a layer it must not reach.

Scans every `#include "..."` in src/ and localservice/, resolves it the way the compiler does
(the including file's folder first, then the include roots) and checks the header's layer
against LAYERS. Includes that resolve to no file in the tree (generated headers) are skipped.

Usage: check-layers.py [--root DIR]   one line per offending include, exit 1 if any
       check-layers.py --self-test    run the checker on a small tree and check what it finds
"""

from __future__ import annotations

import argparse
import os
import re
import sys
import tempfile
from pathlib import Path

# Top to bottom. "owns": folders (ending in /) or files, relative to the repository root.
# "may_include": layer names, or folders/files for the part of a layer that is allowed.
LAYERS: dict[str, dict[str, list[str]]] = {
    "app": {
        "owns": ["src/app/", "src/CorePch.h"],
        "may_include": ["app", "context"],
    },
    "context": {  # the composition root: the only wiring
        "owns": ["src/context/"],
        "may_include": ["context", "views", "actions", "realtime", "voice", "state", "service",
                        "i18n", "host", "media"],
    },
    "views": {  # view models: read state and plain records, act through actions
        "owns": ["src/views/"],
        "may_include": ["views", "actions", "state", "i18n", "src/service/records/",
                        "src/service/Result.h", "src/service/Endpoints.h",
                        "src/service/ErrorMessage.h"],
    },
    "actions": {  # load from the service, write state
        "owns": ["src/actions/"],
        "may_include": ["actions", "state", "service", "realtime", "voice", "i18n",
                        "src/host/platform/", "src/host/transfer/", "src/host/links/",
                        "media"],
    },
    "realtime": {  # the hub and its events; no view state, no window
        "owns": ["src/realtime/"],
        "may_include": ["realtime", "state", "service", "i18n", "src/host/platform/"],
    },
    "voice": {  # the media engine only
        "owns": ["src/voice/"],
        "may_include": ["voice", "service", "i18n", "media"],
    },
    "state": {  # every container, settings, storage, permissions
        "owns": ["src/state/"],
        "may_include": ["state", "i18n", "src/service/records/", "src/service/Result.h"],
    },
    "service": {
        "owns": ["src/service/"],
        "may_include": ["service", "i18n"],
    },
    "i18n": {  # reads no store
        "owns": ["src/i18n/"],
        "may_include": ["i18n"],
    },
    "host": {  # window, bridge, assets, content policy, platform seams
        "owns": ["src/host/"],
        "may_include": ["host", "service", "i18n"],
    },
    "media": {  # the libwebrtc plumbing shared by the client and the local service
        "owns": ["libs/media/"],
        "may_include": ["media"],
    },
    "localservice": {  # shares no code with the client but the media plumbing
        "owns": ["localservice/"],
        "may_include": ["localservice", "media"],
    },
}

# Scanned folders and the include roots their files see, searched in this order.
INCLUDE_ROOTS: dict[str, list[str]] = {
    "src/": ["src", "libs"],
    "libs/": ["libs"],
    "localservice/": ["localservice", "libs", "src"],
}

SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cc", ".cpp", ".mm"}
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def owner(path: str) -> str | None:
    """The layer owning a repository-relative path: the longest matching entry wins."""
    best, best_len = None, -1
    for name, rule in LAYERS.items():
        for entry in rule["owns"]:
            if (path == entry or (entry.endswith("/") and path.startswith(entry))) and len(
                    entry) > best_len:
                best, best_len = name, len(entry)
    return best


def allowed(from_layer: str, target: str, target_layer: str | None) -> bool:
    for entry in LAYERS[from_layer]["may_include"]:
        if entry in LAYERS:
            if entry == target_layer:
                return True
        elif target == entry or (entry.endswith("/") and target.startswith(entry)):
            return True
    return False


def resolve(root: Path, including: str, include: str, roots: list[str]) -> str | None:
    """The repository-relative path an include names, or None when it is not in the tree."""
    for folder in [os.path.dirname(including), *roots]:
        candidate = os.path.normpath(os.path.join(folder, include))
        if candidate.startswith(".."):
            continue
        if (root / candidate).is_file():
            return candidate.replace(os.sep, "/")
    return None


def source_files(root: Path, tree: str) -> list[str]:
    base = root / tree
    if not base.is_dir():
        return []
    found = []
    for dirpath, dirnames, filenames in os.walk(base):
        dirnames.sort()
        for name in sorted(filenames):
            if Path(name).suffix in SOURCE_SUFFIXES:
                found.append(Path(dirpath, name).relative_to(root).as_posix())
    return found


def check(root: Path) -> list[str]:
    problems: list[str] = []
    for tree, roots in INCLUDE_ROOTS.items():
        for path in source_files(root, tree):
            layer = owner(path)
            if layer is None:
                problems.append(f"{path}: no layer owns this file")
                continue
            text = (root / path).read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), start=1):
                match = INCLUDE_RE.match(line)
                if not match:
                    continue
                target = resolve(root, path, match.group(1), roots)
                if target is None:
                    continue
                target_layer = owner(target)
                if not allowed(layer, target, target_layer):
                    shown = target_layer or f"no layer ({os.path.dirname(target)})"
                    problems.append(f"{path}:{number}: {layer} -> {shown} ({match.group(1)})")
    return problems


SELF_TEST_TREE = {
    "src/views/Panel.h": '#include "state/Store.h"\n#include "service/rest/Api.h"\n',
    "src/state/Store.h": '#include "Helper.h"\n#include "service/records/Record.h"\n'
                         '#include "BuildConfig.h"\n',
    "src/state/Helper.h": "",
    "src/service/records/Record.h": "",
    "src/service/rest/Api.h": '#  include "../../views/Panel.h"\n',
    "src/voice/Engine.h": "",
    "src/stores/Old.h": "",
    "localservice/core/Fake.h": '#include "core/Other.h"\n#include "voice/Engine.h"\n',
    "localservice/core/Other.h": "",
}

SELF_TEST_EXPECTED = [
    "localservice/core/Fake.h:2: localservice -> voice (voice/Engine.h)",
    "src/service/rest/Api.h:1: service -> views (../../views/Panel.h)",
    "src/stores/Old.h: no layer owns this file",
    "src/views/Panel.h:2: views -> service (service/rest/Api.h)",
]


def self_test() -> int:
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        for path, text in SELF_TEST_TREE.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text, encoding="utf-8")
        found = sorted(check(root))
        if found != SELF_TEST_EXPECTED:
            print("self-test failed; expected:", *SELF_TEST_EXPECTED, "found:", *found,
                  sep="\n  ", file=sys.stderr)
            return 1
    print(f"self-test passed ({len(SELF_TEST_EXPECTED)} problems found as expected)")
    return 0


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    ap.add_argument("--self-test", action="store_true")
    args = ap.parse_args()
    if args.self_test:
        return self_test()
    problems = check(args.root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} problem(s) against the layer rules", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
