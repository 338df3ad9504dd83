#!/usr/bin/python3
"""Writes the workbooks that Gnumeric makes for the reader's tests, and what they must show.

The sheet below (a small award list whose columns use the number formats of Chinese award lists)
is written as a Gnumeric document and handed to Gnumeric's ssconvert, which saves it as .xls, as
.xlsx and as .ods and exports the text it shows for every cell as CSV. The expected file beside each
workbook, in the format of the shared real-world workbooks, holds those texts: what a
spreadsheet program other than ours shows for the same cells.

Gnumeric numbers the formats it defines in an .xls from 50 up, where Chinese office programs
keep their built-in date forms; the reader must show the file's own codes there.

Usage: tools/make-gnumeric-fixtures.py [OUT-DIR]   (default: tests/workbook/fixtures/gnumeric)
Needs ssconvert (Debian package gnumeric). The results are committed; tests do not run this.
"""
import csv
import html
import io
import json
import os
import subprocess
import sys
import tempfile

SHEET = "获奖名单"
# (header, format code or None for General, values down the column; str = text, float = number)
COLUMNS = [
    ("姓名", None, ["张三", "李四", "王五", "赵六"]),
    ("出生日期", "yyyy-mm-dd", [41977.0, 38000.0, 36526.0, 45000.0]),
    ("颁奖日期", 'yyyy"年"m"月"d"日"', [41977.0, 43708.0, 44927.0, 45291.0]),
    ("成绩", "0.0", [92.5, 88.25, 100.0, 59.94]),
    ("学号", "000", [7.0, 42.0, 123.0, 1.0]),
    ("得分", '0.0"分"', [88.25, 92.0, 75.5, 60.0]),
    ("月日", 'm"月"d"日"', [41977.0, 43708.0, 44927.0, 45291.0]),
    ("名次", '"第"0"名"', [1.0, 2.0, 3.0, 10.0]),
    ("时间", 'h"时"mm"分"', [0.375, 0.6041666666666666, 0.5, 0.75]),
    ("比例", "0.00%", [0.9125, 0.5, 0.0375, 1.0]),
    ("金额", '"¥"#,##0.00', [1500.0, 1234567.891, 0.5, 20.0]),
    ("日期时间", "yyyy/mm/dd hh:mm", [41977.6299652778, 43708.25, 44927.0, 45291.5]),
]


def column_letters(column):
    letters = ""
    while column > 0:
        column, rest = divmod(column - 1, 26)
        letters = chr(ord("a") + rest) + letters
    return letters


def gnumeric_document():
    styles, cells = [], []
    rows = 1 + max(len(values) for _, _, values in COLUMNS)
    for c, (header, code, values) in enumerate(COLUMNS):
        cells.append('<gnm:Cell Row="0" Col="%d" ValueType="60">%s</gnm:Cell>' % (c, html.escape(header)))
        if code is not None:
            styles.append('<gnm:StyleRegion startCol="%d" startRow="1" endCol="%d" endRow="%d">'
                          '<gnm:Style Format="%s"/></gnm:StyleRegion>' % (c, c, len(values), html.escape(code)))
        for r, value in enumerate(values, start=1):
            if isinstance(value, str):
                cells.append('<gnm:Cell Row="%d" Col="%d" ValueType="60">%s</gnm:Cell>' % (r, c, html.escape(value)))
            else:
                cells.append('<gnm:Cell Row="%d" Col="%d" ValueType="40">%r</gnm:Cell>' % (r, c, value))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">'
            '<gnm:SheetNameIndex><gnm:SheetName>%s</gnm:SheetName></gnm:SheetNameIndex>'
            '<gnm:Sheets><gnm:Sheet><gnm:Name>%s</gnm:Name>'
            '<gnm:MaxCol>%d</gnm:MaxCol><gnm:MaxRow>%d</gnm:MaxRow>'
            '<gnm:Styles>%s</gnm:Styles><gnm:Cells>%s</gnm:Cells>'
            '</gnm:Sheet></gnm:Sheets></gnm:Workbook>\n'
            % (SHEET, SHEET, len(COLUMNS), rows, "".join(styles), "".join(cells)))


def shown_texts(source, folder):
    """The text Gnumeric shows for each cell: its CSV export with the formats applied."""
    out = os.path.join(folder, "shown.csv")
    subprocess.run(["ssconvert", "--export-type=Gnumeric_stf:stf_assistant",
                    "-O", "format=preserve separator=, quoting-mode=auto", source, out],
                   check=True, capture_output=True)
    with open(out, encoding="utf-8", newline="") as f:
        return list(csv.reader(f))


def expected(workbook, rows):
    cells = {}
    for r, row in enumerate(rows, start=1):
        for c, text in enumerate(row, start=1):
            if text != "":
                cells[column_letters(c) + str(r)] = text
    return {
        "workbook": workbook,
        "first_sheet": SHEET,
        "first_sheet_state": "visible",
        "first_row": 1, "first_col": 1,
        "last_row": 1 + max(len(values) for _, _, values in COLUMNS), "last_col": len(COLUMNS),
        "date1904": False,
        "cells_complete": True,
        "cells": cells,
    }


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                          os.path.join(here, "..", "tests", "workbook", "fixtures", "gnumeric"))
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "award-list.gnumeric")
        with open(source, "w", encoding="utf-8") as f:
            f.write(gnumeric_document())
        rows = shown_texts(source, folder)
        for suffix in ("xls", "xlsx", "ods"):
            name = "gnumeric-award-list." + suffix
            subprocess.run(["ssconvert", source, os.path.join(out, name)], check=True, capture_output=True)
            with open(os.path.join(out, name + ".expected.json"), "w", encoding="utf-8") as f:
                json.dump(expected(name, rows), f, ensure_ascii=False, indent=1)
                f.write("\n")
    print("written to", out)


if __name__ == "__main__":
    main()
