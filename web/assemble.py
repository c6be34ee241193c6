#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Puts the page together: web/gapscore.html with its style sheet, the WebAssembly module's
loader, the module itself (base64), the page's scripts and its icon inlined, so that one file
works opened from disk, a USB stick or any static web host. The page carries the source stamp
of the clone it was built from (source_stamp.py). The output depends only on its inputs.

    assemble.py WEB_FOLDER CORE_JS CORE_WASM OUTPUT_HTML"""
import base64
import sys
from pathlib import Path

from source_stamp import source_stamp


def inline_script(text):
    # A "</script" inside would end the element early.
    return text.replace('</script', '<\\/script')


def main():
    web, core, wasm, output = (Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3]),
                               Path(sys.argv[4]))
    page = (web / 'gapscore.html').read_text(encoding='utf-8')
    root = web.resolve().parent
    icon = (root / 'data/icons/io.github.gapscore.Gapscore.svg').read_bytes()
    parts = {
        '/*@STAMP@*/': source_stamp(root),
        '/*@ICON@*/': 'data:image/svg+xml;base64,' + base64.b64encode(icon).decode('ascii'),
        '/*@STYLE@*/': (web / 'page.css').read_text(encoding='utf-8'),
        '/*@CORE@*/': inline_script(core.read_text(encoding='utf-8')),
        '/*@WASM@*/': base64.b64encode(wasm.read_bytes()).decode('ascii'),
        '/*@WORKER@*/': inline_script((web / 'worker.js').read_text(encoding='utf-8')),
        '/*@PAGE@*/': inline_script((web / 'page.js').read_text(encoding='utf-8')),
        '/*@INSTALL@*/': inline_script((web / 'install.js').read_text(encoding='utf-8')),
    }
    for marker, text in parts.items():
        if page.count(marker) != 1:
            sys.exit(f'assemble.py: {marker} must appear once in gapscore.html')
        page = page.replace(marker, text)
    output.write_bytes(page.encode('utf-8'))


if __name__ == '__main__':
    main()
