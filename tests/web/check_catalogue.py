#!/usr/bin/python3
"""Checks the JSON catalogue against the all-files and new-files listings
entry by entry, and the web pages with a strict HTML parser.

    check_catalogue.py json CATALOGUE.json ALLFILES.TXT NEWFILES.TXT
    check_catalogue.py html PAGE.html...

Prints what is wrong and exits 1, or exits 0.
"""

import json
import sys


def fail(message):
    print(message)
    sys.exit(1)


def columns(entry):
    """The size and date columns the listing may show for an entry: a listed
    size as written, which is its text, its digits or its digits grouped."""
    if entry["status"] == "offline":
        return ["   *OFFLINE*    "]
    if entry["status"] == "listed":
        if entry["size"] is None:
            fields = [entry["size_text"]]
        else:
            fields = [str(entry["size"]), "{:,}".format(entry["size"])]
        return [field.rjust(10) + "  " + entry["date_text"] + "  " for field in fields]
    year, month, day = entry["date"].split("-")
    return ["%5dK %s-%s-%s " % (entry["size"] // 1024, day, month, year[2:])]


def area_sections(listing):
    """{area number: lines of its section} of a listing."""
    sections, current = {}, None
    for line in listing:
        if line.startswith("Areanumber: "):
            current = int(line.split()[1])
            sections.setdefault(current, [])
        elif current is not None:
            sections[current].append(line)
    return sections


def check_entries(area, lines, entries, totals_word, totals_files):
    position = 0
    for entry in entries:
        first = entry["description"].split("\n")[0]
        expected = [entry["name"].ljust(12) + c for c in columns(entry)]
        while position < len(lines) and not lines[position].startswith(tuple(expected)):
            position += 1
        if position == len(lines):
            fail("area %d: no line %r in listing order" % (area["number"], expected))
        if first and first.split()[0] not in lines[position]:
            fail("area %d: %r lacks its description %r" % (area["number"], lines[position], first))
        position += 1
    totals = [line for line in lines if line.startswith("Totals for this area: ")]
    if not totals or totals[-1] != totals_word % totals_files:
        fail("area %d: totals %r, expected %r" % (area["number"], totals, totals_word % totals_files))


def check_json(catalogue_path, allfiles_path, newfiles_path):
    with open(catalogue_path, encoding="utf-8") as f:
        catalogue = json.load(f)
    allfiles = area_sections(open(allfiles_path, encoding="cp437", newline="").read().split("\r\n"))
    newfiles = area_sections(open(newfiles_path, encoding="cp437", newline="").read().split("\r\n"))
    files = size = 0
    for area in catalogue["areas"]:
        number = area["number"]
        if number not in allfiles:
            fail("area %d is not in the all-files listing" % number)
        entries = area["entries"]
        if len(entries) != area["files"]:
            fail("area %d: %d entries, files says %d" % (number, len(entries), area["files"]))
        check_entries(area, allfiles[number], entries, "Totals for this area: %d KBytes in %d files.",
                      (area["bytes"] // 1024, area["files"]))
        fresh = [e for e in entries if e["new"]]
        if sum(e["size"] for e in fresh) != area["new_bytes"] or len(fresh) != area["new_files"]:
            fail("area %d: new counts do not match its new entries" % number)
        if fresh:
            check_entries(area, newfiles.get(number, []), fresh,
                          "Totals for this area: %d Kbytes in %d new files.",
                          (area["new_bytes"] // 1024, area["new_files"]))
        elif number in newfiles:
            fail("area %d is in the new-files listing without new entries" % number)
        files += area["files"]
        size += area["bytes"]
    if catalogue["totals"] != {"files": files, "bytes": size}:
        fail("totals %r, the areas sum to %d files, %d bytes" % (catalogue["totals"], files, size))


def check_html(pages):
    import html5lib
    for page in pages:
        with open(page, "rb") as f:
            text = f.read().decode("utf-8")
        try:
            html5lib.HTMLParser(strict=True).parse(text)
        except Exception as error:  # html5lib raises ParseError with the position
            fail("%s: %s" % (page, error))


if __name__ == "__main__":
    if sys.argv[1] == "json":
        check_json(*sys.argv[2:5])
    else:
        check_html(sys.argv[2:])
