#!/usr/bin/env python3
"""Checks that every relative link and picture in the README and docs/*.md points at a file or
folder of the source tree, and that every `#anchor` link names a heading of its target.

Usage: tools/check_links.py [SOURCE_DIR]
Prints each broken link and exits with 1 if there is one.
"""
import pathlib
import re
import sys

LINK = re.compile(r'!?\[[^\]]*\]\(([^)\s]+)\)')
HEADING = re.compile(r'^#+\s+(.*)$', re.M)


def anchor(heading):
    # As GitHub makes them: lower case, punctuation dropped, spaces to hyphens.
    text = re.sub(r'[^\w\- ]', '', heading.strip().lower())
    return text.replace(' ', '-')


def broken_links(root):
    pages = [root / "README.md"] + sorted((root / "docs").glob("*.md"))
    for page in pages:
        text = page.read_text(encoding="utf-8")
        for match in LINK.finditer(text):
            target = match.group(1)
            if re.match(r'^[a-z]+:', target):
                continue  # an address outside the tree
            path, _, fragment = target.partition('#')
            where = (page.parent / path).resolve() if path else page
            line = text.count("\n", 0, match.start()) + 1
            if not where.exists():
                yield f"{page.relative_to(root)}:{line}: no such file: {target}"
            elif fragment and where.suffix == ".md":
                anchors = {anchor(h) for h in HEADING.findall(where.read_text(encoding="utf-8"))}
                if fragment not in anchors:
                    yield f"{page.relative_to(root)}:{line}: no heading #{fragment} in {path or page.name}"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent).resolve()
    broken = list(broken_links(root))
    for line in broken:
        print(line)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
