"""Writes a ZIP with Python's zipfile, for the archive tests.

    make_zip.py OUT [--stored] [--many N] [NAME=HOSTFILE ...]

Each NAME=HOSTFILE adds HOSTFILE under NAME, in order, deflated unless
--stored; --many N first adds N small members named Fnnnnn.TXT.
"""
import sys
import zipfile

out, *args = sys.argv[1:]
method = zipfile.ZIP_DEFLATED
many = 0
members = []
i = 0
while i < len(args):
    if args[i] == "--stored":
        method = zipfile.ZIP_STORED
    elif args[i] == "--many":
        i += 1
        many = int(args[i])
    else:
        name, path = args[i].split("=", 1)
        members.append((name, path))
    i += 1
with zipfile.ZipFile(out, "w", method) as archive:
    for n in range(many):
        archive.writestr(f"F{n:05}.TXT", b"x")
    for name, path in members:
        archive.write(path, arcname=name)
