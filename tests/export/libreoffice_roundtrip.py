#!/usr/bin/python3
"""Opens every workbook the export tests wrote (collected in one folder) in
LibreOffice, in one headless run that writes each sheet as CSV, and checks
that LibreOffice read every one and shows the same cells as openpyxl does:
strings as they are, numbers with the places of their format.
Usage: libreoffice_roundtrip.py <folder of .xlsx files>"""
import csv
import glob
import os
import shutil
import subprocess
import sys
import tempfile

import openpyxl


def shown(cell):
    if cell.value is None:
        return ""
    if cell.data_type == "n":
        fmt = cell.number_format
        if fmt.startswith("0"):
            places = len(fmt.split(".")[1]) if "." in fmt else 0
            return "%.*f" % (places, cell.value)
        value = float(cell.value)
        return str(int(value)) if value == int(value) else repr(value)
    return str(cell.value)


def main():
    folder = sys.argv[1]
    books = sorted(glob.glob(os.path.join(folder, "*.xlsx")))
    if not books:
        print("no workbooks in " + folder)
        return 1
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice:
        print("LibreOffice (soffice) is not installed")
        return 1
    out = tempfile.mkdtemp(prefix="brevanta-lo-")
    profile = tempfile.mkdtemp(prefix="brevanta-lo-profile-")
    try:
        # All sheets (the last field -1), UTF-8 (76), comma-separated, cells as shown.
        subprocess.run([soffice, "-env:UserInstallation=file://" + profile, "--headless", "--convert-to",
                        "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1",
                        "--outdir", out] + books, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT,
                       timeout=300)
        failures = 0
        for book in books:
            base = os.path.splitext(os.path.basename(book))[0]
            workbook = openpyxl.load_workbook(book)
            for sheet in workbook.worksheets:
                name = os.path.join(out, base + "-" + sheet.title + ".csv")
                if len(workbook.worksheets) == 1 and not os.path.exists(name):
                    name = os.path.join(out, base + ".csv")
                if not os.path.exists(name):
                    print("%s: sheet %s was not converted" % (book, sheet.title))
                    failures += 1
                    continue
                with open(name, newline="", encoding="utf-8") as f:
                    lo = list(csv.reader(f))
                for row in sheet.iter_rows():
                    for cell in row:
                        expected = shown(cell)
                        r, c = cell.row - 1, cell.column - 1
                        got = lo[r][c] if r < len(lo) and c < len(lo[r]) else ""
                        if got != expected:
                            print("%s %s!%s: LibreOffice %r, openpyxl %r" % (base, sheet.title, cell.coordinate, got,
                                                                              expected))
                            failures += 1
        print("%d workbooks, %d differences" % (len(books), failures))
        return 1 if failures else 0
    finally:
        shutil.rmtree(out, ignore_errors=True)
        shutil.rmtree(profile, ignore_errors=True)


sys.exit(main())
