#!/usr/bin/env bash
# Makes sure CUPS runs and a queue named $1 exists, backed by cups-pdf (each job becomes a
# PDF) when there is none yet. Needs root for cupsd and lpadmin.
set -euo pipefail
queue=${1:-korvi}
if ! lpstat -r >/dev/null 2>&1 || lpstat -r 2>&1 | grep -q "not running"; then
  if command -v systemctl >/dev/null 2>&1 && systemctl is-system-running >/dev/null 2>&1; then
    systemctl start cups || true
  fi
  if ! lpstat -r 2>/dev/null | grep -q "is running"; then
    /usr/sbin/cupsd
  fi
  for _ in $(seq 50); do lpstat -r 2>/dev/null | grep -q "is running" && break; sleep 0.1; done
fi
if ! lpstat -p "$queue" >/dev/null 2>&1; then
  lpadmin -p "$queue" -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
  echo "created the CUPS queue '$queue' (cups-pdf: jobs become PDF files in ~/PDF)"
fi
cupsenable "$queue" 2>/dev/null || true
cupsaccept "$queue" 2>/dev/null || true
