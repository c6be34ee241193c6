#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The source stamp of the published page: a SHA-256 over every file of the clone that the
site in docs/ is made from, so that a page built from other sources carries another stamp.

The files: the C++ sources of the WebAssembly core (the page's module and the libraries it
links, as a configure of the clone lists them) with every header they include from the clone,
followed transitively; the page's own files (web/, web/core/, web/site/, but not the test
tools' package files); the build scripts (scripts/build-web.sh, the root CMakeLists.txt and
those of the core's folders); and the icon files the site ships. Each file counts with its path
and its bytes, line ends read as LF (so that a checkout with CR LF line ends gives the same
stamp).

    source_stamp.py [ROOT]        prints the stamp of the clone at ROOT (default: this one)
    source_stamp.py --files       lists the files it covers"""
import functools
import hashlib
import re
import subprocess
import sys
import tempfile
from pathlib import Path

# The icons that web/publish.py copies into docs/icons/.
SITE_ICONS = {
    'gapscore.svg': 'data/icons/io.github.gapscore.Gapscore.svg',
    'gapscore-256.png': 'data/icons/256x256/io.github.gapscore.Gapscore.png',
}
# Files in web/ that are not made into the page: the npm test tools' package lists and the
# tests' registration.
NOT_PAGE_FILES = {'package.json', 'package-lock.json', 'CMakeLists.txt'}
INCLUDE = re.compile(rb'^\s*#\s*include\s*"([^"]+)"', re.M)


@functools.lru_cache
def core_sources(root):
    """The core's C++ files, from the clone's root, as CMake lists them: web/core/CMakeLists.txt
    writes web-core-sources.txt from the page's module and the libraries it links. Only a
    configure with GAPSCORE_CORE_ONLY and the host's compiler: no build."""
    with tempfile.TemporaryDirectory(prefix='gapscore-stamp-') as build:
        subprocess.run(['cmake', '-S', str(root), '-B', build, '-DGAPSCORE_CORE_ONLY=ON',
                        '-DGAPSCORE_BUILD_PYTHON=OFF', '-DGAPSCORE_BUILD_TESTS=OFF'],
                       check=True, stdout=subprocess.DEVNULL)
        listing = (Path(build) / 'web-core-sources.txt').read_text(encoding='utf-8')
    return tuple(line for line in listing.splitlines() if line)


def with_included_headers(root, sources):
    """The sources and every header they include from the clone; a quoted include is looked
    up beside the including file, then in src/ (the compiler's -I)."""
    seen = set()
    pending = list(sources)
    while pending:
        relative = pending.pop()
        if relative in seen:
            continue
        seen.add(relative)
        path = root / relative
        for name in INCLUDE.findall(path.read_bytes()):
            name = name.decode('utf-8')
            for candidate in (path.parent / name, root / 'src' / name):
                if candidate.is_file():
                    pending.append(candidate.resolve().relative_to(root).as_posix())
                    break
    return seen


def stamped_files(root):
    root = Path(root).resolve()
    sources = core_sources(root)
    files = with_included_headers(root, sources)
    # The build scripts: the page's, and the CMake files whose targets and flags make the core.
    files.add('scripts/build-web.sh')
    files.add('CMakeLists.txt')
    files.update((Path(source).parent / 'CMakeLists.txt').as_posix() for source in sources)
    for folder in ('web', 'web/core', 'web/site'):
        for path in (root / folder).iterdir():
            if path.is_file() and path.name not in NOT_PAGE_FILES:
                files.add(path.relative_to(root).as_posix())
    files.update(SITE_ICONS.values())
    return sorted(files)


def source_stamp(root):
    root = Path(root).resolve()
    digest = hashlib.sha256()
    for relative in stamped_files(root):
        content = (root / relative).read_bytes().replace(b'\r\n', b'\n')
        digest.update(relative.encode('utf-8') + b'\0')
        digest.update(str(len(content)).encode('ascii') + b'\0')
        digest.update(content)
    return digest.hexdigest()


def main():
    args = sys.argv[1:]
    default_root = Path(__file__).resolve().parent.parent
    if args[:1] == ['--files']:
        print('\n'.join(stamped_files(args[1] if len(args) > 1 else default_root)))
    else:
        print(source_stamp(args[0] if args else default_root))


if __name__ == '__main__':
    main()
