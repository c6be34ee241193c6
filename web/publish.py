#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Publishes the built page as the static site in docs/, which a host serves as it stands
(for example GitHub Pages from the main branch's docs/ folder):

    index.html            the page
    gapscore.html         the same file, to download and open from disk
    manifest.webmanifest  the web app manifest (the page installs as an app)
    sw.js                 the service worker (offline use), named after the page's source stamp
    icons/                the app's icons
    .nojekyll             the host serves the files as they are

The files written depend only on the page and the clone's files. Other files in the folder
(a host's CNAME, for example) are left as they are.

    publish.py PAGE_HTML DOCS_FOLDER"""
import re
import sys
from pathlib import Path

from source_stamp import SITE_ICONS, source_stamp

STAMP_IN_PAGE = re.compile(rb'<meta name="gapscore-sources" content="([0-9a-f]{64})">')


def site_files(root, page_bytes):
    stamp = STAMP_IN_PAGE.search(page_bytes)
    if not stamp:
        sys.exit('publish.py: the page carries no source stamp')
    stamp = stamp.group(1).decode('ascii')
    if stamp != source_stamp(root):
        sys.exit('publish.py: the page was built from other sources than this clone holds; '
                 'build it again (scripts/build-web.sh --publish)')
    site = root / 'web/site'
    worker = (site / 'sw.js').read_text(encoding='utf-8')
    if worker.count('/*@STAMP@*/') != 1:
        sys.exit('publish.py: /*@STAMP@*/ must appear once in web/site/sw.js')
    files = {
        'index.html': page_bytes,
        'gapscore.html': page_bytes,
        'manifest.webmanifest': (site / 'manifest.webmanifest').read_bytes(),
        'sw.js': worker.replace('/*@STAMP@*/', stamp).encode('utf-8'),
        '.nojekyll': b'',
    }
    for name, source in SITE_ICONS.items():
        files[f'icons/{name}'] = (root / source).read_bytes()
    return files


def main():
    page, docs = Path(sys.argv[1]), Path(sys.argv[2])
    root = Path(__file__).resolve().parent.parent
    files = site_files(root, page.read_bytes())
    docs.mkdir(parents=True, exist_ok=True)
    for name, content in files.items():
        target = docs / name
        target.parent.mkdir(parents=True, exist_ok=True)
        # Rewritten only when changed: an unchanged site keeps its files' times.
        if not target.is_file() or target.read_bytes() != content:
            temporary = target.with_name(target.name + '.new')
            temporary.write_bytes(content)
            temporary.replace(target)
    print(f'publish.py: {docs} holds the page of sources {source_stamp(root)[:16]}…')


if __name__ == '__main__':
    main()
