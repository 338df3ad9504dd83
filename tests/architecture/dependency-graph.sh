#!/usr/bin/env bash
# The libraries' dependency graph as CMake sees it: the command line, the session and everything
# below reach neither the windows (tessaly_ui) nor Qt's widgets; only the windows and the program
# link widgets. Configures a scratch build with --graphviz and walks the edges.
# Usage: dependency-graph.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
source_dir=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
cmake -S "$source_dir" -B "$scratch/build" -G Ninja -DTESSALY_TESTS=OFF -DTESSALY_BENCH=OFF \
  --graphviz="$scratch/graph/deps.dot" > "$scratch/configure.log" 2>&1 || {
  cat "$scratch/configure.log" >&2
  exit 1
}
/usr/bin/python3 - "$scratch/graph/deps.dot" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
names = dict(re.findall(r'"(node\d+)" \[ label = "([^"]+)"', text))
edges = {}
for a, b in re.findall(r'"(node\d+)" -> "(node\d+)"', text):
    edges.setdefault(names[a], set()).add(names[b])

def reach(start):
    seen, todo = set(), [start]
    while todo:
        for nxt in edges.get(todo.pop(), ()):
            if nxt not in seen:
                seen.add(nxt)
                todo.append(nxt)
    return seen

below_windows = ["tessaly_commandline", "tessaly_session", "tessaly_printing", "tessaly_designs",
                 "tessaly_records", "tessaly_templates", "tessaly_certificate", "tessaly_workbook",
                 "tessaly_pictures", "tessaly_files"]
faults = []
for library in below_windows:
    if library not in names.values():
        faults.append(f"{library} is not in the graph")
        continue
    for forbidden in ("tessaly_ui", "tessaly_app", "Qt6::Widgets", "Qt6::PrintSupport"):
        if forbidden in reach(library):
            faults.append(f"{library} reaches {forbidden}")
linking_widgets = sorted(n for n, to in edges.items() if "Qt6::Widgets" in to and n.startswith("tessaly_"))
if linking_widgets != ["tessaly_ui"]:
    faults.append("libraries linking Qt6::Widgets directly: " + ", ".join(linking_widgets))
if faults:
    print("\n".join(faults))
    sys.exit(1)
print("dependency graph: no edge from the command line, the session or below to the windows or widgets")
PY
