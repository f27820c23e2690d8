#!/usr/bin/python3
"""Checks new.atom against the JSON catalogue of the same run with a real
feed parser (feedparser) and a plain XML parser, and that a second run's
feed has the same ids.

    check_feed.py FEED.atom CATALOGUE.json SECOND_FEED.atom BOARD_NAME SITE_URL

Prints what is wrong and exits 1, or exits 0.
"""

import json
import sys
import uuid
import xml.etree.ElementTree as ElementTree

import feedparser

ATOM = "{http://www.w3.org/2005/Atom}"


def fail(message):
    print(message)
    sys.exit(1)


# The glyphs the pages show for the control bytes 1 to 31 (XML cannot hold
# them as they are); LF joins a description's lines.
GLYPHS = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def shown(text):
    return "".join(GLYPHS[ord(c) - 1] if 0 < ord(c) < 32 and c != "\n" else c for c in text)


def ids(path):
    root = ElementTree.parse(path).getroot()
    return [entry.find(ATOM + "id").text for entry in root.findall(ATOM + "entry")]


def main():
    feed_path, catalogue_path, second_path, board, site = sys.argv[1:6]
    root = ElementTree.parse(feed_path).getroot()
    if root.tag != ATOM + "feed":
        fail("the root is %r" % root.tag)
    feed = feedparser.parse(feed_path)
    if feed.bozo:
        fail("feedparser: %r" % feed.bozo_exception)
    if feed.version != "atom10":
        fail("feed version %r" % feed.version)
    if not feed.feed.title.startswith(board + ": "):
        fail("feed title %r" % feed.feed.title)
    with open(catalogue_path, encoding="utf-8") as f:
        catalogue = json.load(f)
    # An area selected twice is in the JSON twice; its files are new once.
    fresh, known = [], set()
    for area in catalogue["areas"]:
        for entry in area["entries"]:
            if entry["new"] and (area["number"], entry["name"]) not in known:
                known.add((area["number"], entry["name"]))
                fresh.append((area["number"], entry))
    # Newest first; the same moment keeps the listing's order.
    fresh.sort(key=lambda pair: pair[1]["date"], reverse=True)
    if len(feed.entries) != len(fresh):
        fail("%d feed entries for %d new files" % (len(feed.entries), len(fresh)))
    seen = set()
    for item in feed.entries:
        matches = [(n, e) for n, e in fresh if e["name"] == item.title]
        if len(matches) != 1:
            fail("entry %r matches %d new files" % (item.title, len(matches)))
        number, entry = matches[0]
        if entry["url"]:
            expected_link = entry["url"] if "://" in entry["url"] else site + "/" + entry["url"]
        else:
            expected_link = site + "/area-%d.html" % number
        if item.link != expected_link:
            fail("%s: link %r, expected %r" % (item.title, item.link, expected_link))
        if item.summary != shown(entry["description"]):
            fail("%s: summary %r, expected %r" % (item.title, item.summary, entry["description"]))
        if item.updated[:10] != entry["date"]:
            fail("%s: updated %r, date %r" % (item.title, item.updated, entry["date"]))
        seen.add(item.id)
    if len(seen) != len(feed.entries):
        fail("ids repeat")
    dates = [item.updated_parsed for item in feed.entries]
    if dates != sorted(dates, reverse=True):
        fail("not newest first")
    for item_id in seen:
        if uuid.UUID(item_id[len("urn:uuid:"):]).version != 5:
            fail("%s is no version-5 UUID" % item_id)
    if ids(feed_path) != ids(second_path):
        fail("the ids changed between two runs")


if __name__ == "__main__":
    main()
