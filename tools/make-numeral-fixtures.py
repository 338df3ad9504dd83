#!/usr/bin/python3
"""Writes the rosters with Chinese-numeral formats ([DBNum1], [DBNum2], [DBNum3]) that the
reader's tests open: numerals.xlsx written by openpyxl, and numerals.xls, the same workbook saved
as BIFF8 by Gnumeric's ssconvert (which keeps the format codes as written, though it shows them
with Arabic digits itself).

Column A holds the values, column B the format code each one is shown with (as text), so that a
test can name what it expects for every row. The results are committed; tests do not run this.

Usage: tools/make-numeral-fixtures.py [OUT-DIR]   (default: tests/workbook/fixtures/numerals)
Needs python3-openpyxl and ssconvert (Debian package gnumeric).
"""
import datetime
import os
import subprocess
import sys

import openpyxl

# (value, format code)
ROWS = [
    (12323, "[DBNum1][$-804]General"),
    (12323, "[DBNum2][$-804]General"),
    (12323, "[DBNum3][$-804]General"),
    (10, "[DBNum1]General"),
    (1034, "[DBNum1][$-804]0"),
    (1034, "[DBNum2][$-804]0"),
    (1000010, "[DBNum2][$-804]General"),
    (12.5, "[DBNum1][$-804]General"),
    (3, '[DBNum1][$-804]"第"0"名"'),
    (5000, "[DBNum2][$-804]#,##0\"元\""),
    (datetime.date(2026, 12, 13), '[DBNum1][$-804]yyyy"年"m"月"d"日"'),
    (datetime.date(2026, 12, 13), '[DBNum2][$-804]yyyy"年"m"月"d"日"'),
    (datetime.date(2026, 12, 13), '[DBNum3][$-804]yyyy"年"m"月"d"日"'),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "workbook", "fixtures", "numerals")
    os.makedirs(out, exist_ok=True)
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "名次"
    sheet.append(["数值", "格式"])
    for value, code in ROWS:
        sheet.append([value, code])
        sheet.cell(row=sheet.max_row, column=1).number_format = code
    xlsx = os.path.join(out, "numerals.xlsx")
    book.save(xlsx)
    subprocess.run(["ssconvert", "-T", "Gnumeric_Excel:excel_biff8", xlsx, os.path.join(out, "numerals.xls")],
                   check=True, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
