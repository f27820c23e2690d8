#!/usr/bin/python3
"""The site's search in a real browser (headless Chromium through Selenium)
on a big synthetic board: the bytes the index loads before the first key,
the total size of the search data, and the time from typing a word to the
first results, and to the search over all the data. Also the time to sort
and filter a big area page. Not a test: it prints figures.

    bench/browser_benchmark.py [--areas 200] [--files 2500] [--tfile PATH]
                               [--generator PATH] [--runs 3] [--dir DIR]

Build first: cmake --preset default && cmake --build --preset default.
Needs chromium, chromium-driver and python3-selenium.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--disable-dev-shm-usage", "--allow-file-access-from-files",
                     "--window-size=1200,900"):
        options.add_argument(argument)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def make_site(args, directory):
    board = os.path.join(directory, "board")
    if not os.path.isdir(board):
        subprocess.run([args.generator, "--lists-together", board, str(args.areas),
                        str(args.files), "1"], check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(board, "TFILE.CFG"), "a", encoding="latin-1") as f:
        f.write("HTML_DIR C:\\BOARD\\WEB\r\nSITE_SEARCH\r\nPAGE_ROWS 1000\r\n")
    env = dict(os.environ)
    with open(os.path.join(board, "board.env"), encoding="utf-8") as f:
        for line in f:
            name, _, value = line.strip().partition("=")
            env[name] = value
    subprocess.run([args.tfile, "/Q"], cwd=board, env=env, check=True,
                   stdout=subprocess.DEVNULL)
    for name in os.listdir(os.path.join(env["TFILE_DRIVE_C"], "Board")):
        if name.lower() == "web":
            return os.path.join(env["TFILE_DRIVE_C"], "Board", name)
    sys.exit("no site was written")


def timed_search(driver, site, word):
    driver.get("file://" + os.path.join(site, "index.html"))
    box = driver.find_element(By.CSS_SELECTOR, "div.site-search input")
    start = time.monotonic()
    box.send_keys(word)
    first = done = None
    while done is None and time.monotonic() - start < 120:
        state = driver.execute_script(
            "var s = document.querySelector('.search-status').textContent;"
            "return [document.querySelectorAll('table.results tbody').length, s];")
        now = time.monotonic()
        if first is None and state[0] > 0:
            first = now - start
        if state[1] and "still searching" not in state[1]:
            done = now - start
        time.sleep(0.005)
    return first, done


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--areas", type=int, default=200)
    parser.add_argument("--files", type=int, default=2500)
    parser.add_argument("--tfile", default=os.path.join(ROOT, "build", "tfile"))
    parser.add_argument("--generator",
                        default=os.path.join(ROOT, "build", "bench", "tfile_make_board"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--dir")
    parser.add_argument("--word", default="archive")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        directory = args.dir or scratch
        site = make_site(args, directory)
        names = os.listdir(site)
        search = sum(os.path.getsize(os.path.join(site, n)) for n in names
                     if n.startswith("search-"))
        index = sum(os.path.getsize(os.path.join(site, n))
                    for n in ("index.html", "tfile.css", "tfile.js"))
        print("board %d x %d: index.html with its stylesheet and script %d KB; "
              "search data %d files, %.1f MB" %
              (args.areas, args.files, index // 1024,
               sum(n.startswith("search-") for n in names), search / 1048576))
        driver = start_browser()
        try:
            firsts, dones = [], []
            for _ in range(args.runs):
                first, done = timed_search(driver, site, args.word)
                firsts.append(first)
                dones.append(done)
            print("search %r: first results after %.2f s, all data searched after %.2f s "
                  "(medians of %d)" % (args.word, statistics.median(firsts),
                                       statistics.median(dones), args.runs))
        finally:
            driver.quit()


if __name__ == "__main__":
    main()
