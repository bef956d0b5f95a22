#!/usr/bin/env python3
"""Refuses an #include that goes against the layering of README.md's Layout table.

    python3 scripts/check_includes.py    lists every include against the arrows and fails

The link order only catches a library used against the arrows; a header-only include slips
through it, so every project include of the sources is checked here. The table below mirrors the
README's: change both together.
"""

import re
import subprocess
import sys
from pathlib import Path

CORE = ("core/platform core/foundation core/manifest core/sync core/game core/status "
        "core/maintenance core/workflow")

# Each folder and the folders whose headers it may include (its own always). The core libraries
# name what their CMake link lines name; core/platform sits under everything.
USES = {
    "core/platform": "",
    "core/foundation": "core/platform",
    "core/manifest": "core/foundation core/platform",
    "core/sync": "core/manifest core/foundation core/platform",
    "core/game": "core/manifest core/foundation core/platform",
    "core/status": "core/foundation core/platform",
    "core/maintenance": "core/game core/sync core/foundation core/platform",
    "core/workflow": "core/game core/sync core/manifest core/foundation core/platform",
    "app/core": "core/workflow core/status core/maintenance core/game core/sync core/manifest "
                "core/foundation core/platform",
    # Screens draw from the application's view; of the subsystems they use only the texts both
    # front ends share (workflow) and the platform's paths and fonts.
    "app/screens": "app/core assets core/workflow core/foundation core/platform",
    "app/entry": "app/screens app/core assets " + CORE,
    "assets": "",
    "tools": CORE,
    # Shared helpers stay low so that every suite can use them.
    "tests/support": "core/foundation core/platform",
    # Every suite's folder. The launcher's fixtures (a window-less app, headless frames) serve
    # the screenshot programs, the command line's log test and the screens benchmark too.
    "tests": "tests/support tests/app tools app/entry app/screens app/core assets " + CORE,
    "bench": "tests/support tests/app app/screens app/core " + CORE,
    # The fuzz targets also read what `serve` parses (its Range header).
    "fuzz": "tools " + CORE,
}

# System headers that give away the operating system, and those of the window and ImGui.
OS_HEADERS = re.compile(
    r"^((windows|winsock2|ws2tcpip|shlobj|shellapi|unistd|fcntl|dlfcn|pthread|dirent|pwd|poll|"
    r"termios|io|direct)\.h|(sys|netinet|arpa)/)", re.IGNORECASE)
WINDOW_HEADERS = re.compile(r"^(imgui|GLFW/|GL/|stb_)", re.IGNORECASE)

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def folder_of(path):
    """The folder a path belongs to ("core/sync/x.hpp" -> "core/sync", "tools/x.cpp" -> "tools")."""
    parts = path.split("/")
    if parts[0] in ("core", "app", "tests") and len(parts) > 2:
        return "/".join(parts[:2])
    return parts[0]


def row_of(folder):
    """The folder's row in USES: its own, else "tests" for a suite's folder; None outside."""
    if folder in USES:
        return folder
    return "tests" if folder.startswith("tests/") else None


def system_rules(folder):
    """The system headers `folder` may not name, each with the reason."""
    rules = []
    if folder == "app/core":
        rules.append((WINDOW_HEADERS, "no window or ImGui code"))
    if folder != "core/platform" and (folder.startswith(("core/", "app/")) or folder == "tools"):
        rules.append((OS_HEADERS, "only core/platform knows the operating system"))
    return rules


def problems(path, text):
    folder = folder_of(path)
    row = row_of(folder)
    if row is None:
        return
    allowed = set(USES[row].split()) | {folder}
    rules = system_rules(folder)
    for number, line in enumerate(text.splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        quote, header = match.groups()
        if quote == "<":
            for pattern, why in rules:
                if pattern.search(header):
                    yield f"{path}:{number}: {folder} may not include <{header}> ({why})"
            continue
        target = folder_of(header)
        if row_of(target) is None or target in allowed:
            continue
        uses = ", ".join(sorted(allowed - {folder})) or "nothing else"
        yield f"{path}:{number}: {folder} may not include {header} ({folder} uses {uses})"


def main():
    root = Path(__file__).resolve().parent.parent
    listed = subprocess.run(
        ["git", "ls-files", "--cached", "--others", "--exclude-standard", "--", "*.cpp", "*.hpp"],
        cwd=root, check=True, capture_output=True, text=True).stdout.split()
    sources = [path for path in sorted(set(listed)) if (root / path).is_file()]
    found = []
    for path in sources:
        found.extend(problems(path, (root / path).read_text(encoding="utf-8", errors="replace")))
    for line in found:
        print(line, file=sys.stderr)
    if found:
        print(f"includes: {len(found)} against the layering (README.md, Layout)", file=sys.stderr)
        return 1
    print(f"includes: {len(sources)} files follow the layering")
    return 0


if __name__ == "__main__":
    sys.exit(main())
