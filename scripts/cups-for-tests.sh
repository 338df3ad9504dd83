# Sourced by scripts/test.sh: starts cupsd for the tests when it is not running, adds the
# CUPS-PDF queue the tests print to, and stops only a cupsd it started itself.
TESSALY_CUPS_QUEUE=${TESSALY_CUPS_QUEUE:-TessalyPDF}
tessaly_started_cupsd=""

cups_for_tests_start() {
  local sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  if ! lpstat -r >/dev/null 2>&1; then
    "${sudo_cmd[@]}" mkdir -p /run/cups
    "${sudo_cmd[@]}" /usr/sbin/cupsd
    tessaly_started_cupsd=yes
    for _ in $(seq 1 50); do lpstat -r >/dev/null 2>&1 && break; sleep 0.2; done
  fi
  if ! lpstat -p "$TESSALY_CUPS_QUEUE" >/dev/null 2>&1; then
    local ppd
    ppd=$(ls /usr/share/ppd/cups-pdf/CUPS-PDF*.ppd 2>/dev/null | head -n 1 || true)
    if [ -n "$ppd" ]; then
      "${sudo_cmd[@]}" lpadmin -p "$TESSALY_CUPS_QUEUE" -E -v cups-pdf:/ -P "$ppd" || true
    else
      "${sudo_cmd[@]}" lpadmin -p "$TESSALY_CUPS_QUEUE" -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd || true
    fi
  fi
  export TESSALY_CUPS_QUEUE
}

cups_for_tests_stop() {
  if [ -n "$tessaly_started_cupsd" ]; then
    local sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" pkill -x cupsd || true
  fi
}
