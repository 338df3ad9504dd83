#!/usr/bin/python3
"""Writes the delimited-text rosters of the reader's tests, and what they must show.

One roster is written by Python's csv module in each encoding a school system exports (UTF-8
with and without a byte-order mark, UTF-16 little- and big-endian with their marks, GB18030 as
Chinese Excel and WPS write it) and with each separator (comma, tab, semicolon), with quoted
fields, doubled quotes and line breaks inside quotes. Every cell shows exactly what was written:
leading zeros stay, nothing is read as a number or a date. The expected file beside each, in the
format of the shared real-world workbooks, holds those texts.

Usage: tools/make-csv-fixtures.py [OUT-DIR]   (default: tests/workbook/fixtures/csv)
The results are committed; tests do not run this.
"""
import csv
import io
import json
import os
import sys

ROWS = [
    ["姓名", "学号", "班级", "获奖项目", "日期", "备注"],
    ["张三", "000123", "三年级(2)班", "“科技之星”", "2024/3/5", '他说"好"'],
    ["李四", "1.50", "一年级1班", "朗诵, 一等奖", "2024-03-05", "第一行\n第二行"],
    ["𠮷田", "1E5", "", "书法; 二等奖", "3月5日", "  前后有空格  "],
    ["王五", "=1+1", "五年级\t3班", "", "", ""],
    ["赵六", "-0", "初一", "数学\r\n竞赛", "45000", '"全部引号"'],
]

# (file name, encoding, byte-order mark, separator, line end)
FILES = [
    ("roster-utf8-bom-comma.csv", "utf-8", b"\xef\xbb\xbf", ",", "\r\n"),
    ("roster-utf8-semicolon.csv", "utf-8", b"", ";", "\n"),
    ("roster-utf16le-tab.txt", "utf-16-le", b"\xff\xfe", "\t", "\r\n"),
    ("roster-utf16be-comma.csv", "utf-16-be", b"\xfe\xff", ",", "\r\n"),
    ("roster-gb18030-comma.csv", "gb18030", b"", ",", "\r\n"),
    ("roster-gb18030-tab.txt", "gb18030", b"", "\t", "\n"),
]


def column_letters(column):
    letters = ""
    while column > 0:
        column, rest = divmod(column - 1, 26)
        letters = chr(ord("a") + rest) + letters
    return letters


def shown(text):
    # A line break of any kind inside a cell is shown as one LF.
    return text.replace("\r\n", "\n").replace("\r", "\n")


def expected(name):
    cells = {}
    last_col = 0
    for r, row in enumerate(ROWS, start=1):
        for c, text in enumerate(row, start=1):
            if text != "":
                cells[column_letters(c) + str(r)] = shown(text)
                last_col = max(last_col, c)
    return {
        "workbook": name,
        "first_sheet": os.path.splitext(name)[0],
        "first_sheet_state": "visible",
        "first_row": 1, "first_col": 1,
        "last_row": len(ROWS), "last_col": last_col,
        "date1904": False,
        "cells_complete": True,
        "cells": cells,
    }


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                          os.path.join(here, "..", "tests", "workbook", "fixtures", "csv"))
    os.makedirs(out, exist_ok=True)
    for name, encoding, bom, separator, line_end in FILES:
        text = io.StringIO(newline="")
        csv.writer(text, delimiter=separator, lineterminator=line_end).writerows(ROWS)
        with open(os.path.join(out, name), "wb") as f:
            f.write(bom + text.getvalue().encode(encoding))
        with open(os.path.join(out, name + ".expected.json"), "w", encoding="utf-8") as f:
            json.dump(expected(name), f, ensure_ascii=False, indent=1)
            f.write("\n")
    print("written to", out)


if __name__ == "__main__":
    main()
