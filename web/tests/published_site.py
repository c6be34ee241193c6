#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The published site in docs/ is the one the clone makes, and within its budget:
- the page's source stamp is the stamp of the clone's sources (else a source changed and
  docs/ was not rebuilt: scripts/build-web.sh --publish);
- gapscore.html is index.html, byte for byte; the manifest, the service worker and the icons
  are what web/publish.py writes for this page;
- the page's policy allows no request beyond the site's own files;
- the page with its manifest, worker and icons is at most 200 KB gzipped.

    published_site.py [DOCS_FOLDER]       (default: <clone>/docs)"""
import gzip
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / 'web'))
from publish import STAMP_IN_PAGE, site_files  # noqa: E402
from source_stamp import source_stamp  # noqa: E402

BUDGET_BYTES = 200 * 1000  # gzipped, the page with what a visit fetches beside it
# The only sources the policy may name: the page itself, the site's own files, the page's
# blob worker and data: images.
ALLOWED_SOURCES = {"'none'", "'self'", "'unsafe-inline'", "'wasm-unsafe-eval'", 'blob:', 'data:'}
REBUILD = 'rebuild it: scripts/build-web.sh --publish'


def fail(message):
    print(f'FAIL: {message}')
    return 1


def main():
    docs = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / 'docs'
    page_path = docs / 'index.html'
    if not page_path.is_file():
        return fail(f'{page_path} is missing; {REBUILD}')
    page = page_path.read_bytes()
    failures = 0

    stamp = STAMP_IN_PAGE.search(page)
    expected = source_stamp(ROOT)
    if not stamp:
        failures += fail(f'{page_path} carries no source stamp; {REBUILD}')
    elif stamp.group(1).decode('ascii') != expected:
        failures += fail(f'docs/ is stale: its page was built from sources '
                         f'{stamp.group(1).decode()[:16]}…, the clone holds {expected[:16]}… '
                         f'(python3 web/source_stamp.py --files lists them); {REBUILD}')
    else:
        print(f'the page carries the stamp of the clone\'s sources, {expected[:16]}…')
        for name, content in site_files(ROOT, page).items():
            path = docs / name
            if not path.is_file() or path.read_bytes() != content:
                failures += fail(f'docs/{name} is not what web/publish.py writes; {REBUILD}')

    policy = re.search(rb'<meta http-equiv="Content-Security-Policy" content="([^"]*)">', page)
    if not policy:
        failures += fail('the page has no Content-Security-Policy')
    else:
        for directive in policy.group(1).decode().split(';'):
            name, *sources = directive.split()
            outside = [s for s in sources if s not in ALLOWED_SOURCES]
            if outside:
                failures += fail(f'the policy lets {name} reach {" ".join(outside)}')
        if b"default-src 'none'" not in policy.group(1):
            failures += fail("the policy does not start from default-src 'none'")

    visit = ['index.html', 'manifest.webmanifest', 'sw.js', 'icons/gapscore-256.png',
             'icons/gapscore.svg']
    sizes = {name: len(gzip.compress((docs / name).read_bytes(), 9, mtime=0))
             for name in visit if (docs / name).is_file()}
    total = sum(sizes.values())
    print('gzipped: ' + ', '.join(f'{name} {size:,} B' for name, size in sizes.items()) +
          f'; together {total:,} B of at most {BUDGET_BYTES:,}')
    if total > BUDGET_BYTES:
        failures += fail(f'the published page with its files is {total:,} bytes gzipped')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
