#!/usr/bin/python3
"""The web site in a real browser (headless Chromium through Selenium).

Builds the sample board in a fresh directory, runs tfile on it and checks
the site: the index links to every area page and every link resolves; an
area page's table has one row per entry with the right name, size title and
date; a click on a column header sorts the rows; typing in the search box
hides the rows that do not match; the index's search lists matching files
of several areas with the right links (download links percent-encoded);
the new files' pages link to each other and hold every new file once; at
390 px no page is wider than the window. Saves screenshots of an area page
and of the index with a search.

    browser_test.py TFILE SAMPLE_BOARD_MAKER SAMPLE_SOURCE SCREENSHOT
"""

import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def settle(read, done, seconds=20):
    """The search loads its data as one types: read until done(value) holds
    (or the time is up) and give the last value read."""
    end = time.monotonic() + seconds
    while True:
        try:
            value = read()
            if done(value) or time.monotonic() > end:
                return value
        except Exception:  # a row replaced while it was read
            if time.monotonic() > end:
                raise
        time.sleep(0.05)


def make_site(tfile, maker, source, directory):
    subprocess.run([maker, source, directory], check=True)
    env = dict(os.environ, TFILE_DRIVE_C=os.path.join(directory, "c"), TERM="dumb")
    result = subprocess.run([tfile, "/Q"], cwd=directory, env=env, capture_output=True)
    check(result.returncode == 0, "tfile failed: %r" % result.stderr)
    # The same board with pages of two rows, into web2/.
    with open(os.path.join(directory, "TFILE.CFG"), encoding="latin-1") as f:
        config = f.read()
    with open(os.path.join(directory, "PAGED.CFG"), "w", encoding="latin-1") as f:
        f.write(config + "\nPAGE_ROWS 2\nHTML_DIR web2\nJSON_CATALOGUE paged.json\n")
    result = subprocess.run([tfile, "/Q", "/CPAGED.CFG"], cwd=directory, env=env,
                            capture_output=True)
    check(result.returncode == 0, "tfile failed: %r" % result.stderr)
    with open(os.path.join(directory, "catalogue.json"), encoding="utf-8") as f:
        return json.load(f)


def start_browser(width, height):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--disable-dev-shm-usage", "--allow-file-access-from-files",
                     "--window-size=%d,%d" % (width, height)):
        options.add_argument(argument)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


# An entry is a tbody of its own, its first row holding name, size, date
# and description in that order; the lines between entries are in
# tbody.lines.
def entry_rows(driver):
    return driver.find_elements(By.CSS_SELECTOR,
                                "table.catalogue tbody:not(.lines) > tr:first-child")


def cell(row, column):
    return row.find_elements(By.TAG_NAME, "td")[column]


def entry_name(driver, row):
    # The name is the first cell's text before any mark ("new"), or its
    # download link's text.
    return driver.execute_script("var n = arguments[0].cells[0].firstChild; "
                                 "return n.nodeType === 3 ? n.nodeValue : n.textContent;", row)


def size_of(row):
    title = cell(row, 1).get_attribute("title")
    return int(title.split()[0]) if title else -1


def visible_names(driver):
    return [entry_name(driver, row) for row in entry_rows(driver) if row.is_displayed()]


def check_links(driver, site, catalogue):
    driver.get("file://" + os.path.join(site, "index.html"))
    check(driver.title, "index.html has no title")
    links = [a.get_attribute("href") for a in driver.find_elements(By.CSS_SELECTOR, "a")]
    pages = {os.path.basename(urllib.parse.urlparse(link).path) for link in links}
    for area in catalogue["areas"]:
        check("area-%d.html" % area["number"] in pages,
              "index does not link to area %d" % area["number"])
    check("new.html" in pages, "index does not link to new.html")
    # Every link of every page leads to a page of the site that opens.
    seen, todo = set(), ["index.html"]
    while todo:
        page = todo.pop()
        if page in seen:
            continue
        seen.add(page)
        path = os.path.join(site, page)
        check(os.path.isfile(path), "broken link to %s" % page)
        driver.get("file://" + path)
        check(driver.title, "%s has no title" % page)
        for a in driver.find_elements(By.CSS_SELECTOR, "a"):
            url = urllib.parse.urlparse(a.get_attribute("href"))
            check(url.scheme == "file", "%s links out of the site: %s" % (page, url.geturl()))
            target = urllib.parse.unquote(url.path)
            if target.endswith(".html"):
                todo.append(os.path.relpath(target, site))
            else:
                # A download link: the board's own file.
                check(os.path.isfile(target), "%s: broken download link %s" % (page, target))


def check_area_page(driver, site, area):
    driver.get("file://" + os.path.join(site, "area-%d.html" % area["number"]))
    rows = entry_rows(driver)
    check(len(rows) == len(area["entries"]),
          "area %d: %d rows for %d entries" % (area["number"], len(rows), len(area["entries"])))
    for row, entry in zip(rows, area["entries"]):
        name = entry_name(driver, row)
        size = cell(row, 1)
        date = cell(row, 2).text
        check(name == entry["name"], "row %s for entry %s" % (name, entry["name"]))
        if entry["size"] is None:
            check(size.get_attribute("title") in (None, ""), "%s: offline with a size" % name)
            check("offline" in size.text, "%s: no offline mark" % name)
        else:
            check(size.get_attribute("title") == "%d bytes" % entry["size"],
                  "%s: size title %r" % (name, size.get_attribute("title")))
        check(date == (entry["date"] or entry["date_text"] or ""), "%s: date %r" % (name, date))
        check(("new" in (row.get_attribute("class") or "").split()) == entry["new"],
              "%s: new mark" % name)
        marks = [m for m in cell(row, 0).find_elements(By.CSS_SELECTOR, ".mark.new")
                 if m.is_displayed()]
        check(bool(marks) == entry["new"], "%s: visible new mark" % name)


def check_sorting(driver, area):
    names = [entry["name"] for entry in area["entries"]]
    header = driver.find_element(By.XPATH, "//table[@class]//th[normalize-space()='Name']")
    header.click()
    check(visible_names(driver) == sorted(names, key=str.lower), "no ascending sort by name")
    header.click()
    check(visible_names(driver) == sorted(names, key=str.lower, reverse=True),
          "no descending sort by name")
    header.click()
    check(visible_names(driver) == names, "third click does not restore listing order")
    size = driver.find_element(By.XPATH, "//th[normalize-space()='Size']")
    size.click()
    sizes = [size_of(row) for row in entry_rows(driver)]
    check(sizes == sorted(sizes), "no ascending sort by size: %r" % sizes)
    size.click()
    size.click()


def check_search(driver, area):
    box = driver.find_element(By.CSS_SELECTOR, "input.search")
    word = area["entries"][0]["description"].split()[0]
    box.send_keys(word)
    expected = [e["name"] for e in area["entries"]
                if word.lower() in (e["name"] + " " + e["description"]).lower()]
    check(0 < len(expected) < len(area["entries"]), "search word %r is no test" % word)
    check(visible_names(driver) == expected,
          "search %r shows %r, not %r" % (word, visible_names(driver), expected))
    box.clear()
    box.send_keys(" ")  # an input event with an empty query
    check(len(visible_names(driver)) == len(area["entries"]), "clearing does not show all")


def check_phone_width(sites):
    driver = start_browser(390, 844)
    try:
        for site in sites:
            for page in sorted(os.listdir(site)):
                if not page.endswith(".html"):
                    continue
                driver.get("file://" + os.path.join(site, page))
                overflow = driver.execute_script(
                    "return document.documentElement.scrollWidth - window.innerWidth")
                check(overflow <= 0, "%s is %d px wider than a phone" % (page, overflow))
    finally:
        driver.quit()


def search_word(catalogue):
    """A word of the descriptions that stands in the most areas (two at least)."""
    areas = {}
    for area in catalogue["areas"]:
        for entry in area["entries"]:
            for word in entry["description"].lower().split():
                word = word.strip(".,:;()!?'\"")
                if len(word) >= 5 and word.isalpha():
                    areas.setdefault(word, set()).add(area["number"])
    word = max(sorted(areas), key=lambda w: len(areas[w]))
    check(len(areas[word]) >= 2, "no word in two areas")
    return word


def check_site_search(driver, site, catalogue, screenshot):
    word = search_word(catalogue)
    expected = {}
    for area in catalogue["areas"]:
        for entry in area["entries"]:
            if word in (entry["name"] + " " + entry["description"]).lower():
                expected[(entry["name"], area["number"])] = entry
    driver.get("file://" + os.path.join(site, "index.html"))
    box = driver.find_element(By.CSS_SELECTOR, "div.site-search input")
    box.send_keys(word)

    def read_results():
        found = {}
        for row in driver.find_elements(By.CSS_SELECTOR, "table.results tbody tr"):
            cells = row.find_elements(By.TAG_NAME, "td")
            area_link = cells[3].find_element(By.TAG_NAME, "a").get_attribute("href")
            number = int(os.path.basename(area_link).split("-")[1].split(".")[0])
            links = cells[0].find_elements(By.TAG_NAME, "a")
            found[(cells[0].text, number)] = (links[0].get_attribute("href") if links else None,
                                              area_link)
        return found

    found = settle(read_results, lambda found: set(found) == set(expected))
    check(set(found) == set(expected),
          "search %r found %r, expected %r" % (word, sorted(found), sorted(expected)))
    check(len({number for _, number in found}) >= 2, "search %r: one area only" % word)
    os.makedirs(os.path.dirname(os.path.abspath(screenshot)), exist_ok=True)
    check(driver.save_screenshot(screenshot), "no screenshot")
    for (name, number), (download, area_link) in found.items():
        entry = expected[(name, number)]
        wanted = urllib.parse.urljoin("file://" + site + "/", entry["url"]) if entry["url"] else None
        check(download == wanted, "%s: download link %r, not %r" % (name, download, wanted))
        driver.get(area_link)
        names = [entry_name(driver, row) for row in entry_rows(driver)]
        check(name in names, "%s is not on %s" % (name, area_link))
    # A name that needs percent-encoding: "#" in the name found on disk.
    driver.get("file://" + os.path.join(site, "index.html"))
    box = driver.find_element(By.CSS_SELECTOR, "div.site-search input")
    box.send_keys("newsletter")
    links = settle(lambda: [a.get_attribute("href") for a in driver.find_elements(
        By.CSS_SELECTOR, "table.results tbody tr td a")], lambda links: len(links) > 0)
    check(links and links[0].endswith("/c/pb/files/uploads/new%231.zip"),
          "the link of NEW#1.ZIP is %r" % links)


def check_new_pages(driver, site, catalogue):
    fresh = {(area["number"], entry["name"]) for area in catalogue["areas"]
             for entry in area["entries"] if entry["new"]}
    pages = sorted(p for p in os.listdir(site) if p == "new.html" or p.startswith("new-"))
    check(len(pages) >= 2, "the new files are on one page: %r" % pages)
    seen = []
    for page in pages:
        driver.get("file://" + os.path.join(site, page))
        linked = {os.path.basename(a.get_attribute("href"))
                  for a in driver.find_elements(By.CSS_SELECTOR, "nav.pages a")}
        check(linked == set(pages) - {page}, "%s links to %r" % (page, sorted(linked)))
        for row in entry_rows(driver):
            area = row.find_elements(By.TAG_NAME, "td")[3].find_element(By.TAG_NAME, "a")
            number = int(os.path.basename(area.get_attribute("href")).split("-")[1].split(".")[0])
            seen.append((number, row.find_elements(By.TAG_NAME, "td")[0].text))
    check(sorted(seen) == sorted(fresh), "the pages hold %r, not %r" % (seen, sorted(fresh)))


def main():
    tfile, maker, source, screenshot = sys.argv[1:5]
    with tempfile.TemporaryDirectory() as directory:
        catalogue = make_site(tfile, maker, source, directory)
        site = os.path.join(directory, "web")
        area = max(catalogue["areas"], key=lambda a: len(a["entries"]))
        driver = start_browser(1000, 720)
        try:
            check_links(driver, site, catalogue)
            for each in catalogue["areas"]:
                check_area_page(driver, site, each)
            check_area_page(driver, site, area)
            check_sorting(driver, area)
            check_search(driver, area)
            driver.get("file://" + os.path.join(site, "area-%d.html" % area["number"]))
            os.makedirs(os.path.dirname(os.path.abspath(screenshot)), exist_ok=True)
            check(driver.save_screenshot(screenshot), "no screenshot")
            check_site_search(driver, site, catalogue,
                              os.path.join(os.path.dirname(screenshot), "index-search.png"))
            with open(os.path.join(directory, "paged.json"), encoding="utf-8") as f:
                check_new_pages(driver, os.path.join(directory, "web2"), json.load(f))
        finally:
            driver.quit()
        check_phone_width([site, os.path.join(directory, "web2")])
    print("browser test passed; screenshot in", screenshot)


if __name__ == "__main__":
    main()
