#!/usr/bin/python3
"""Compares our workbook reader with openpyxl on the benchmark's workbook.

Runs bench_workbook's BM_Xlsx100kImportAndReadAllCells (open the 100,000-row x 10-column
workbook, read every cell through the spreadsheet operations), then reads the same workbook with
Debian's python3-openpyxl in read-only mode, every cell of the first sheet, and prints both times
and the ratio. Wall-clock and CPU times are both shown: on a busy machine the CPU times are the
fairer comparison.

Usage: tools/openpyxl-compare.py [BUILD-DIR]   (default: build/ beside this folder)
"""
import json
import os
import subprocess
import sys
import time

import openpyxl


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build"))
    bench = os.path.join(build, "bench", "bench_workbook")
    result = subprocess.run(
        [bench, "--benchmark_filter=BM_Xlsx100kImportAndReadAllCells", "--benchmark_format=json"],
        capture_output=True, text=True, check=True)
    run = json.loads(result.stdout)["benchmarks"][0]
    ours_wall = run["real_time"] / 1000.0
    ours_cpu = run["cpu_time"] / 1000.0
    path = os.path.join(build, "bench-data", "certificates-100k.xlsx")

    wall0, cpu0 = time.perf_counter(), time.process_time()
    workbook = openpyxl.load_workbook(path, read_only=True)
    sheet = workbook.worksheets[0]
    cells = 0
    for row in sheet.iter_rows(values_only=True):
        for value in row:
            cells += 1
    workbook.close()
    theirs_wall, theirs_cpu = time.perf_counter() - wall0, time.process_time() - cpu0

    print(f"workbook: {path} ({cells} cells)")
    print(f"ours:     {ours_wall:.3f} s wall, {ours_cpu:.3f} s CPU (mean of {run['iterations']} runs)")
    print(f"openpyxl: {theirs_wall:.3f} s wall, {theirs_cpu:.3f} s CPU")
    print(f"ratio:    {theirs_wall / ours_wall:.1f}x wall, {theirs_cpu / ours_cpu:.1f}x CPU (target: at least 10x)")


if __name__ == "__main__":
    main()
