#!/usr/bin/env bash
# The service's throughput and latency at full load: four vurn serve
# processes over one PostgreSQL (started here, on 127.0.0.1), 64 clients, the
# stream of a 2,000-station fleet, against one vurn recognise on SQLite over
# the same stream as the floor. Checks the decisions as the ctest does.
#   bench/service_load.sh [BUILD_DIR] [extra options of check_service_load.py]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/host}
shift || true
exec python3 "$here/tests/service/check_service_load.py" "$build/bin/vurn" "$build/service-bench" \
  --stations 2000 --days 10 --processes 4 --clients 64 --bench "$@"
