#!/usr/bin/python3
"""Runs the workbook benchmarks and prints our reader beside its floor and its peers.

Runs build/bench/bench_workbook (Google Benchmark; every benchmark repeats, medians are taken)
and prints, from the same run:
  - .xlsx, 100,000 rows x 10: our load against openpyxl read-only (wall-clock and CPU), our
    load's CPU time against merely inflating the sheet's XML (`unzip -p ... > /dev/null`, and
    the stricter libzip inflate in process), bytes per row;
  - .xls, 65,000 rows x 10: our load against xlrd with formatting_info=True;
  - 1,000,000 rows x 10, over the cell limit: how soon and in how much memory it is refused;
  - workbook-dump as a whole process against the load alone: in this process, first in a
    process, and as a whole process of its own (like for like).
The peers are Debian's python3-openpyxl and python3-xlrd, timed inside Python (without
starting the interpreter). On a busy machine the CPU figures are the fairer comparison.

Usage: tools/workbook-compare.py [BUILD-DIR] [--benchmark_filter=...]
"""
import json
import os
import subprocess
import sys


def medians(build, extra):
    bench = os.path.join(build, "bench", "bench_workbook")
    # The repetitions of all the benchmarks are run in a random order, mixed together: a machine
    # whose speed drifts during the run then moves every figure alike, and the ratios hold.
    result = subprocess.run([bench, "--benchmark_format=json", "--benchmark_enable_random_interleaving=true"] + extra,
                            capture_output=True, text=True, check=True)
    rows = {}
    for run in json.loads(result.stdout)["benchmarks"]:
        name = run["run_name"].split("/")[0]
        # The median where the benchmark repeats, else its one run.
        if run.get("aggregate_name") == "median" or (run.get("run_type") == "iteration" and name not in rows):
            rows[name] = run
    return rows


def ms(run, key="real_time"):
    return run[key]  # the benchmarks report in milliseconds


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    extra = [a for a in sys.argv[1:] if a.startswith("--")]
    build = os.path.abspath(args[0] if args else os.path.join(here, "..", "build"))
    r = medians(build, extra)

    def line(text):
        print(text)

    if "BM_Xlsx100kLoadOnly" in r:
        load = r["BM_Xlsx100kLoadOnly"]
        line(f"xlsx 100k x 10, load:      {ms(load):8.1f} ms wall {ms(load, 'cpu_time'):8.1f} ms CPU"
             f"   {load['bytes_per_row']:.0f} bytes/row, peak {load['peak_rss_mb']:.0f} MB")
        if "BM_Xlsx100kUnzipSheet" in r:
            unzip = r["BM_Xlsx100kUnzipSheet"]
            line(f"  inflate floor (unzip -p):{ms(unzip):8.1f} ms wall {unzip['process_cpu_ms']:8.1f} ms CPU"
                 f"   load/floor {ms(load, 'cpu_time') / unzip['process_cpu_ms']:.2f}x CPU (target <= 2)")
        if "BM_Xlsx100kInflateSheet" in r:
            floor = r["BM_Xlsx100kInflateSheet"]
            line(f"  libzip inflate, stricter:{ms(floor):8.1f} ms wall {ms(floor, 'cpu_time'):8.1f} ms CPU"
                 f"   load/floor {ms(load, 'cpu_time') / ms(floor, 'cpu_time'):.2f}x CPU")
        if "BM_Xlsx100kOpenpyxl" in r:
            peer = r["BM_Xlsx100kOpenpyxl"]
            line(f"  openpyxl read-only:      {ms(peer):8.1f} ms wall {peer['peer_cpu_ms']:8.1f} ms CPU"
                 f"   ours {ms(peer) / ms(load):.1f}x faster wall, {peer['peer_cpu_ms'] / ms(load, 'cpu_time'):.1f}x CPU"
                 f" (target >= 20)")
        if "BM_Xlsx100kDump" in r:
            dump = r["BM_Xlsx100kDump"]
            line(f"  workbook-dump (process): {ms(dump):8.1f} ms wall {dump['process_cpu_ms']:8.1f} ms CPU"
                 f"   {ms(dump) / ms(load):.2f}x load wall, {dump['process_cpu_ms'] / ms(load, 'cpu_time'):.2f}x CPU")
            line(f"  load, first in a process:{load['first_load_ms']:8.1f} ms wall {load['first_load_cpu_ms']:8.1f} ms CPU"
                 f"   dump {ms(dump) / load['first_load_ms']:.2f}x wall, "
                 f"{dump['process_cpu_ms'] / load['first_load_cpu_ms']:.2f}x CPU of it")
            if "BM_Xlsx100kLoadProcess" in r:
                alone = r["BM_Xlsx100kLoadProcess"]
                line(f"  load alone as a process: {ms(alone):8.1f} ms wall {alone['process_cpu_ms']:8.1f} ms CPU"
                     f"   dump {ms(dump) / ms(alone):.2f}x wall, {dump['process_cpu_ms'] / alone['process_cpu_ms']:.2f}x CPU of it"
                     f" (target <= 1.3, process against process)")
    if "BM_Xls65kLoadOnly" in r:
        load = r["BM_Xls65kLoadOnly"]
        line(f"xls 65k x 10, load:        {ms(load):8.1f} ms wall {ms(load, 'cpu_time'):8.1f} ms CPU"
             f"   {load['bytes_per_row']:.0f} bytes/row, peak {load['peak_rss_mb']:.0f} MB")
        if "BM_Xls65kXlrd" in r:
            peer = r["BM_Xls65kXlrd"]
            line(f"  xlrd formatting_info:    {ms(peer):8.1f} ms wall {peer['peer_cpu_ms']:8.1f} ms CPU"
                 f"   ours {ms(peer) / ms(load):.1f}x faster wall, {peer['peer_cpu_ms'] / ms(load, 'cpu_time'):.1f}x CPU"
                 f" (target >= 5)")
    if "BM_Xlsx1MRefused" in r:
        refused = r["BM_Xlsx1MRefused"]
        line(f"xlsx 1M x 10, refused in:  {ms(refused):8.1f} ms"
             f"   peak {refused['peak_rss_mb']:.0f} MB, growth {refused['growth_mb']:.1f} MB (target 0.2 s, 50 MB)")
    for name in ("BM_Xlsx100kImportAndReadAllCells", "BM_Xls65kImportAndReadAllCells"):
        if name in r:
            line(f"{name[3:]}: {ms(r[name]):.1f} ms wall {ms(r[name], 'cpu_time'):.1f} ms CPU")


if __name__ == "__main__":
    main()
