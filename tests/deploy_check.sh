#!/usr/bin/env bash
# The fleet's Prometheus files: the configuration and the alert rules pass promtool, and
# each alert fires on the series meant to raise it.
set -euo pipefail
dir=$(cd "$(dirname "$0")/../deploy/prometheus" && pwd)
cd "$dir"
promtool check config prometheus.yml
promtool check rules alerts.yml
promtool test rules alerts_test.yml
