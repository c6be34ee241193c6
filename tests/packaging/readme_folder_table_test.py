# SPDX-License-Identifier: GPL-3.0-or-later
"""The README's folder table ("For developers": | folder | target | what it may link |) against
what the build's targets really link.

target_links.txt is written when the build is configured (tests/packaging/CMakeLists.txt): one
line per target built from src/, its name, kind, folder and direct link libraries as
target_link_libraries gave them, separated by tabs. The table must name every such target, in
its own folder, and each target may link only our targets in the rows above its own and the
outside libraries its row names.

Usage: readme_folder_table_test.py README.md target_links.txt
Exit status 0 when the table and the build agree, 1 with one line per disagreement.
"""
import re
import sys

TABLE_HEADER = ["folder", "target", "what it may link"]

# How each outside library the table can name appears in a link line: an imported target, the
# library's name for the linker, or a library file's path.
OUTSIDE_LIBRARIES = {
    "Qt Widgets": lambda item: item == "Qt6::Widgets",
    "Qt Print Support": lambda item: item == "Qt6::PrintSupport",
    "libcups": lambda item: item == "Cups::Cups",
    "libcsv": lambda item: re.search(r"(^|/)libcsv\.(a|so)", item) is not None or item == "csv",
    "libdl": lambda item: item == "dl",
    "threads": lambda item: item == "Threads::Threads",
}


def outside_name(item):
    for name, matches in OUTSIDE_LIBRARIES.items():
        if matches(item):
            return name
    return None


def read_table(readme_text):
    """The folder table's rows, in order: (folder, target, allowed outside libraries)."""
    lines = readme_text.splitlines()
    try:
        start = next(i for i, line in enumerate(lines) if line.strip() == "## For developers")
    except StopIteration:
        raise SystemExit('README.md has no section "For developers"')
    rows = []
    in_table = False
    for line in lines[start + 1:]:
        if line.startswith("## "):
            break
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if not in_table:
            in_table = line.strip().startswith("|") and cells == TABLE_HEADER
            continue
        if not line.strip().startswith("|"):
            break
        if all(set(cell) <= set("-: ") for cell in cells):
            continue  # the header's rule
        if len(cells) != 3:
            raise SystemExit("folder table row without three cells: " + line.strip())
        folder = re.findall(r"`([^`]+)`", cells[0])
        target = re.findall(r"`([^`]+)`", cells[1])
        if len(folder) != 1 or not target:
            raise SystemExit("folder table row without a folder or a target: " + line.strip())
        allowed = set()
        if cells[2] != "nothing else":
            allowed = {name.strip() for name in cells[2].split(",")}
        rows.append((folder[0], target[0], allowed))
    if not rows:
        raise SystemExit('README.md has no folder table under "For developers"')
    return rows


def read_links(text):
    """{target: (folder, [direct link libraries])} from target_links.txt."""
    targets = {}
    for line in text.splitlines():
        if not line.strip():
            continue
        fields = line.split("\t")
        name, _kind, folder = fields[:3]
        targets[name] = (folder, [item for item in fields[3:] if item])
    return targets


def disagreements(rows, targets):
    """One sentence for each way the table and the build differ; none when they agree."""
    found = []
    unknown_names = {
        name for _, _, allowed in rows for name in allowed if name not in OUTSIDE_LIBRARIES}
    for name in sorted(unknown_names):
        found.append(f'the table names "{name}", which this test cannot find in a link line')
    place = {}
    for index, (folder, target, _) in enumerate(rows):
        if target in place:
            found.append(f"{target} has two rows")
        place[target] = index
        if target not in targets:
            found.append(f"{target} has a row but is not built from src/")
        elif targets[target][0] != folder:
            found.append(f"{target} is built in {targets[target][0]}, its row says {folder}")
    for target, (folder, links) in sorted(targets.items()):
        if target not in place:
            found.append(f"{target} ({folder}) is built but has no row")
            continue
        row = place[target]
        for item in links:
            if item in targets:
                if item not in place or place[item] >= row:
                    found.append(f"{target} links {item}, which is not in a row above its own")
                continue
            name = outside_name(item)
            if name is None:
                found.append(f"{target} links {item}, which no row can name")
            elif name not in rows[row][2]:
                found.append(f"{target} links {name} ({item}), which its row does not allow")
    return found


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as readme:
        rows = read_table(readme.read())
    with open(sys.argv[2], encoding="utf-8") as links:
        targets = read_links(links.read())
    if not targets:
        raise SystemExit(sys.argv[2] + " lists no target")
    found = disagreements(rows, targets)
    for sentence in found:
        print("README folder table: " + sentence)
    if found:
        return 1
    print(f"README folder table: {len(rows)} rows agree with the link lines of "
          f"{len(targets)} targets")
    return 0


if __name__ == "__main__":
    sys.exit(main())
