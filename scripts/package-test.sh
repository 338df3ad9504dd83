#!/usr/bin/env bash
# The Debian package as a user gets it: built, checked by lintian and appstreamcli, installed
# with apt-get, run (--version, a --pdf run of a design with its roster), removed, and nothing of
# it left behind. Needs dpkg and root; skipped with a message otherwise.
# Usage: scripts/package-test.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}

if ! command -v dpkg >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "package test skipped: no dpkg/apt-get on this machine"; exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "package test skipped: installing a package needs root"; exit 0
fi
if dpkg-query -W -f='${Status}' tessaly 2>/dev/null | grep -q "install ok installed"; then
  echo "package test skipped: a tessaly package is installed already and is left alone"; exit 0
fi

fail() { echo "package test FAILED: $*" >&2; exit 1; }
work=$(mktemp -d /tmp/tessaly-package-test.XXXXXX)
cleanup() {
  if dpkg-query -W -f='${Status}' tessaly 2>/dev/null | grep -q "install ok installed"; then
    apt-get remove -y -qq tessaly >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

deb=$("$here/scripts/package.sh" "$build" | tail -1)
[ -f "$deb" ] || fail "no package was built"
arch=$(dpkg --print-architecture)
version=$(sed -n 's/^project(Tessaly VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
[ "$(basename "$deb")" = "tessaly_${version}_${arch}.deb" ] || fail "package named $(basename "$deb")"
echo "built $deb"

# What is in it, checked before it is installed.
dpkg-deb -x "$deb" "$work/contents"
appstreamcli validate --no-net "$work/contents/usr/share/metainfo/com.orvik.tessaly.metainfo.xml" \
  || fail "appstreamcli does not accept the metainfo"
desktop-file-validate "$work/contents/usr/share/applications/tessaly.desktop" || fail "desktop entry"
grep -qx 'MimeType=application/x-tessaly-design;' "$work/contents/usr/share/applications/tessaly.desktop" \
  || fail "the desktop entry does not open designs"
grep -q 'pattern="\*.tessaly"' "$work/contents/usr/share/mime/packages/tessaly.xml" || fail "no MIME type for *.tessaly"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "dpkg-shlibdeps found no Qt dependency"
lintian --fail-on error --suppress-tags dir-or-file-in-opt "$deb" || fail "lintian reports errors"

apt-get install -y -qq "$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")" >/dev/null || fail "apt-get install"
dpkg -L tessaly > "$work/files"
[ "$(command -v tessaly)" = /usr/bin/tessaly ] || fail "tessaly is not on PATH as /usr/bin/tessaly"
[ "$(tessaly --version)" = "Tessaly $version" ] || fail "tessaly --version says '$(tessaly --version)'"

# A design with its roster beside it, made as any ZIP tool would, run to a PDF file by a user
# whose data folder is fresh: the user's data goes there, nothing is written under /usr.
mkdir -p "$work/home" "$work/run"
python3 - "$work/run" <<'PY'
import json, sys, zipfile, os
from xml.sax.saxutils import escape
folder = sys.argv[1]
# The roster: the smallest .xlsx an office program opens, its texts written in the cells.
rows = [("姓名", "奖项"), ("张三", "三好学生"), ("李四", "优秀干部"), ("王五", "进步之星")]
cells = "".join('<row r="%d">%s</row>' % (r + 1, "".join(
    '<c r="%s%d" t="inlineStr"><is><t>%s</t></is></c>' % ("AB"[c], r + 1, escape(text)) for c, text in enumerate(row)))
    for r, row in enumerate(rows))
main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
with zipfile.ZipFile(os.path.join(folder, "名单.xlsx"), "w") as book:
    book.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>')
    book.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % rel)
    book.writestr("xl/workbook.xml", '<?xml version="1.0"?><workbook xmlns="%s" xmlns:r="%s"><sheets>'
        '<sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>' % (main, rel))
    book.writestr("xl/_rels/workbook.xml.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/></Relationships>' % rel)
    book.writestr("xl/worksheets/sheet1.xml", '<?xml version="1.0"?><worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>' % (main, cells))
design = {"formatVersion": "1.0", "texts": {"signature": "实验小学"}, "paper": {"widthMm": 245, "heightMm": 170},
          "roster": {"path": "名单.xlsx", "headerRow": "1",
                     "bindings": {"salutationName": "姓名", "body1": "奖项"}}}
with zipfile.ZipFile(os.path.join(folder, "期末.tessaly"), "w") as archive:
    archive.writestr("design.json", json.dumps(design, ensure_ascii=False))
PY
before=$(find /usr/lib/tessaly -newer "$work/files" | wc -l)
HOME="$work/home" XDG_DATA_HOME= tessaly --pdf "$work/run/证书.pdf" "$work/run/期末.tessaly" 2> "$work/progress" \
  || fail "the --pdf run failed: $(cat "$work/progress")"
[ "$(tail -1 "$work/progress")" = "完成：共 3 张证书" ] || fail "progress said: $(cat "$work/progress")"
pdfinfo "$work/run/证书.pdf" | grep -Eq '^Pages: +3$' || fail "the PDF file does not have 3 pages"
pdftotext -enc UTF-8 "$work/run/证书.pdf" - | tr -d ' \n' | grep -q '张三' || fail "the PDF file lacks a name"
[ "$(find /usr/lib/tessaly -newer "$work/files" | wc -l)" = "$before" ] || fail "the run wrote under /usr/lib/tessaly"

apt-get remove -y -qq tessaly >/dev/null || fail "apt-get remove"
left=0
while read -r path; do
  # Folders shared with other packages (/usr/share/icons/…) stay; ours and every file must go.
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    case "$path" in /usr/lib/tessaly*|/usr/share/doc/tessaly*) ;; *) continue;; esac
  fi
  if [ -e "$path" ] || [ -L "$path" ]; then echo "left behind: $path" >&2; left=1; fi
done < "$work/files"
[ "$left" = 0 ] || fail "apt-get remove left files behind"
echo "package test passed: built, lintian and appstreamcli clean, installed, --version and a 3-page --pdf run, removed without a trace"
