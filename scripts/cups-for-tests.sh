# Starts cupsd for the tests when it is not running, adds the CUPS-PDF queue the tests print to,
# and stops only a cupsd it started itself.
#
# Sourced by scripts/test.sh (cups_for_tests_start / cups_for_tests_stop), or run as a command by a
# test that finds no queue prepared for it:
#   scripts/cups-for-tests.sh start STATEFILE   prints the queue name; remembers what it started
#   scripts/cups-for-tests.sh stop STATEFILE    stops the cupsd that `start` started, if any
# or by a test that needs a queue of its own - one that refuses jobs (cupsreject), one that prints
# black only - so that the shared queue stays as other tests printing at the same time expect it:
#   scripts/cups-for-tests.sh refusing QUEUE    adds QUEUE like the test queue, not accepting jobs
#   scripts/cups-for-tests.sh monochrome QUEUE  adds QUEUE like the test queue, a black-only device
#   scripts/cups-for-tests.sh margins QUEUE     adds QUEUE like the test queue, whose printable area
#                                               leaves 30 mm of every paper's edge
#   scripts/cups-for-tests.sh remove QUEUE      deletes QUEUE
TESSALY_CUPS_QUEUE=${TESSALY_CUPS_QUEUE:-TessalyPDF}
tessaly_started_cupsd=""  # process id of the cupsd started here

cups_for_tests_sudo() {
  if [ "$(id -u)" -ne 0 ]; then sudo "$@"; else "$@"; fi
}

# `lpstat -r` succeeds whether or not the scheduler runs; only its words tell.
cups_for_tests_running() {
  LC_ALL=C lpstat -r 2>/dev/null | grep -qx 'scheduler is running'
}

cups_for_tests_cups_pdf_ppd() {
  ls /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd /usr/share/ppd/cups-pdf/CUPS-PDF*.ppd 2>/dev/null | head -n 1 || true
}

# A CUPS-PDF queue named $1, enabled and accepting jobs; with $2, that PPD file instead of
# CUPS-PDF's own.
cups_for_tests_add_queue() {
  local ppd=${2:-}
  [ -n "$ppd" ] || ppd=$(cups_for_tests_cups_pdf_ppd)
  if [ -n "$ppd" ]; then
    cups_for_tests_sudo lpadmin -p "$1" -E -v cups-pdf:/ -P "$ppd" || true
  else
    cups_for_tests_sudo lpadmin -p "$1" -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd || true
  fi
  # CUPS-PDF takes PostScript; poppler's pdftops keeps the page's fonts as fonts on the way
  # there, where Ghostscript's ps2write would turn them into Type 3 outlines.
  cups_for_tests_sudo lpadmin -p "$1" -o pdftops-renderer-default=pdftops || true
  cups_for_tests_sudo cupsenable "$1" 2>/dev/null || true
  cups_for_tests_sudo cupsaccept "$1" 2>/dev/null || true
}

cups_for_tests_start() {
  if ! cups_for_tests_running; then
    cups_for_tests_sudo mkdir -p /run/cups
    # In the foreground (-f) and in the background here, so that its process id is known (a
    # simple command, not a function, so that $! is cupsd itself or sudo, which passes signals on).
    if [ "$(id -u)" -ne 0 ]; then
      sudo /usr/sbin/cupsd -f </dev/null >/dev/null 2>&1 &
    else
      /usr/sbin/cupsd -f </dev/null >/dev/null 2>&1 &
    fi
    tessaly_started_cupsd=$!
    for _ in $(seq 1 50); do cups_for_tests_running && break; sleep 0.2; done
    if ! cups_for_tests_running; then
      echo "cups-for-tests: cupsd did not start" >&2
      return 1
    fi
  fi
  if ! LC_ALL=C lpstat -p "$TESSALY_CUPS_QUEUE" >/dev/null 2>&1; then
    cups_for_tests_add_queue "$TESSALY_CUPS_QUEUE"
  fi
  if ! LC_ALL=C lpstat -p "$TESSALY_CUPS_QUEUE" >/dev/null 2>&1; then
    echo "cups-for-tests: the queue $TESSALY_CUPS_QUEUE could not be added" >&2
    return 1
  fi
  export TESSALY_CUPS_QUEUE
}

cups_for_tests_stop() {
  if [ -n "$tessaly_started_cupsd" ]; then
    cups_for_tests_sudo kill "$tessaly_started_cupsd" 2>/dev/null || true
    wait "$tessaly_started_cupsd" 2>/dev/null || true
    tessaly_started_cupsd=""
  fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -u
  state=${2:?usage: $0 start|stop STATEFILE, or $0 refusing|monochrome|margins|remove QUEUE}
  case "$1" in
    refusing)
      cups_for_tests_add_queue "$state"
      cups_for_tests_sudo cupsreject -r "refusing jobs for a test" "$state" || exit 1
      LC_ALL=C lpstat -a "$state" 2>/dev/null | grep -q 'not accepting' || exit 1
      ;;
    monochrome)
      # CUPS-PDF's PPD file saying the device has no colour: CUPS then gives the queue
      # print-color-mode monochrome, as it does for an office laser printer.
      ppd=$(cups_for_tests_cups_pdf_ppd)
      [ -n "$ppd" ] || exit 1
      mono=$(mktemp /tmp/tessaly-monochrome-XXXXXX.ppd)
      sed 's/^\*ColorDevice:.*/*ColorDevice: False/' "$ppd" >"$mono"
      cups_for_tests_add_queue "$state" "$mono"
      rm -f "$mono"
      LC_ALL=C lpoptions -p "$state" 2>/dev/null | grep -q 'print-color-mode=monochrome' || exit 1
      ;;
    margins)
      # CUPS-PDF's PPD file with every paper's imageable area 30 mm (85 pt) inside its edges.
      ppd=$(cups_for_tests_cups_pdf_ppd)
      [ -n "$ppd" ] || exit 1
      narrow=$(mktemp /tmp/tessaly-margins-XXXXXX.ppd)
      awk -v m=85 '
        /^\*ImageableArea [^:]*: "/ {
          split($0, q, "\""); split(q[2], v, " ")
          printf "%s\"%d %d %d %d\"\n", substr($0, 1, index($0, "\"") - 1), v[1] + m, v[2] + m, v[3] - m, v[4] - m
          next
        }
        /^\*HWMargins:/ { print "*HWMargins: " m " " m " " m " " m; next }
        { print }' "$ppd" >"$narrow"
      cups_for_tests_add_queue "$state" "$narrow"
      rm -f "$narrow"
      LC_ALL=C lpstat -p "$state" >/dev/null 2>&1 || exit 1
      ;;
    remove)
      cups_for_tests_sudo lpadmin -x "$state" || exit 1
      ;;
    start)
      cups_for_tests_start || exit 1
      echo "$tessaly_started_cupsd" >"$state"
      echo "$TESSALY_CUPS_QUEUE"
      ;;
    stop)
      if [ -s "$state" ]; then
        pid=$(cat "$state")
        cups_for_tests_sudo kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      fi
      rm -f "$state"
      ;;
    *)
      echo "usage: $0 start|stop STATEFILE, or $0 refusing|monochrome|margins|remove QUEUE" >&2
      exit 2
      ;;
  esac
fi
