# SPDX-License-Identifier: GPL-3.0-or-later
"""The folder table check's rules on a small table and link lines of its own: each way a table
can be wrong is found, and a table that agrees passes."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from readme_folder_table_test import disagreements, read_links, read_table  # noqa: E402

README = """# example

## For developers

- Layout:

  | folder | target | what it may link |
  |---|---|---|
  | `src/base/` | `lib_base` (the lowest) | nothing else |
  | `src/middle/` | `lib_middle` (over the base) | threads |
  | `src/program/` | `program` (the program) | libcsv, libdl |

  Test programs are named `<what>_tests`.

## Licence
"""

LINKS = {
    "lib_base": ("src/base/", []),
    "lib_middle": ("src/middle/", ["lib_base", "Threads::Threads"]),
    "program": ("src/program/", ["lib_middle", "/usr/lib/x86_64-linux-gnu/libcsv.a", "dl"]),
}


def links_text(targets):
    return "".join(
        "\t".join([name, "STATIC_LIBRARY", folder] + items) + "\n"
        for name, (folder, items) in targets.items())


def found_with(readme=README, **changed_links):
    targets = dict(LINKS)
    for name, entry in changed_links.items():
        if entry is None:
            del targets[name]
        else:
            targets[name] = entry
    return disagreements(read_table(readme), read_links(links_text(targets)))


class FolderTableRules(unittest.TestCase):
    def test_a_table_that_agrees_passes(self):
        self.assertEqual(found_with(), [])

    def test_each_disagreement_is_found(self):
        cases = [
            ("a target without a row",
             dict(lib_extra=("src/extra/", [])), "lib_extra (src/extra/) is built but has no row"),
            ("a row for a target not built",
             dict(program=None), "program has a row but is not built from src/"),
            ("a target in another folder",
             dict(lib_base=("src/elsewhere/", [])), "lib_base is built in src/elsewhere/"),
            ("a link to a row below",
             dict(lib_base=("src/base/", ["lib_middle"])),
             "lib_base links lib_middle, which is not in a row above its own"),
            ("a link to itself",
             dict(lib_middle=("src/middle/", ["lib_middle"])),
             "lib_middle links lib_middle, which is not in a row above its own"),
            ("an outside library its row does not allow",
             dict(lib_middle=("src/middle/", ["lib_base", "Qt6::Widgets"])),
             "lib_middle links Qt Widgets (Qt6::Widgets), which its row does not allow"),
            ("an outside library allowed to another row only",
             dict(lib_base=("src/base/", ["dl"])),
             "lib_base links libdl (dl), which its row does not allow"),
            ("a link no row can name",
             dict(program=("src/program/", ["lib_middle", "$<TARGET_OBJECTS:icons>"])),
             "program links $<TARGET_OBJECTS:icons>, which no row can name"),
        ]
        for what, links, sentence in cases:
            with self.subTest(what):
                found = found_with(**links)
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(sentence), found)

    def test_a_row_moved_below_its_users_is_found(self):
        lines = README.splitlines(keepends=True)
        base = next(i for i, line in enumerate(lines) if "lib_base" in line)
        moved = lines[:base] + lines[base + 1:base + 3] + [lines[base]] + lines[base + 3:]
        self.assertEqual(found_with("".join(moved)),
                         ["lib_middle links lib_base, which is not in a row above its own"])

    def test_a_name_the_check_cannot_find_is_found(self):
        readme = README.replace("| threads |", "| threads, libfoo |")
        self.assertEqual(found_with(readme), [
            'the table names "libfoo", which this test cannot find in a link line'])

    def test_a_readme_without_the_table_is_refused(self):
        for readme in (README.replace("## For developers", "## Developing"),
                       README.replace("| folder | target |", "| directory | target |")):
            with self.assertRaises(SystemExit):
                read_table(readme)


if __name__ == "__main__":
    unittest.main()
