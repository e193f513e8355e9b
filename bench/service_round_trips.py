#!/usr/bin/env python3
"""How many round trips to PostgreSQL and statements one decision of
vurn serve costs: one service with one database connection, one client
sending a small fleet's reports one at a time under keys. Round trips are
the service's sends to the server's port (strace); statements are the
server's own log of what it ran (log_statement = all). Prints, by kind of
decision, the mean and range of both, and the statements of one decision
of each kind.

usage: bench/service_round_trips.py [BUILD_DIR] [--stations N] [--days D]"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', 'tests', 'service'))
import harness  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('build', nargs='?', default=os.path.join(here, '..', 'build', 'host'))
    ap.add_argument('--stations', type=int, default=60)
    ap.add_argument('--days', type=int, default=4)
    a = ap.parse_args()
    vurn = os.path.join(a.build, 'bin', 'vurn')
    work = os.path.join(a.build, 'service-round-trips')
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    os.chmod(work, 0o755)
    reports = harness.make_fleet(vurn, os.path.join(work, 'fleet'), a.stations, a.days, seed=20)

    pg = harness.PgCluster()
    with open(os.path.join(pg.data, 'postgresql.conf'), 'a') as f:
        f.write("log_statement = 'all'\nlog_line_prefix = '%p '\n")
    pg.keep_log_in = work
    pg.start()
    service = None
    trace = os.path.join(work, 'sends.txt')
    try:
        pg.create_database('vurn')
        token_file, token = harness.write_token(work)
        service = harness.Service(vurn, pg.url(), token_file, env=pg.env,
                                  args=['--threads', '2', '--connections', '1'])
        tracer = subprocess.Popen(['strace', '-f', '-qq', '-yy', '-e', 'trace=sendto,write', '-o', trace,
                                   '-p', str(service.proc.pid)], stderr=subprocess.DEVNULL)
        time.sleep(1.0)  # strace attaches to every thread
        to_pg = re.compile(r'(sendto|write)\(\d+<TCP:\[127\.0\.0\.1:\d+->127\.0\.0\.1:%d\]>' % pg.port)
        c = harness.Client(service.port, token)
        per_report = []
        seen = 0
        for j, r in enumerate(reports):
            status, lines, _ = c.post_reports([r], key=f'rt-{j}')
            with open(trace) as f:
                sends = sum(1 for line in f if to_pg.search(line))
            kind = lines[0].get('decision', '?') if status == 200 and lines else f'status {status}'
            per_report.append((kind, sends - seen))
            seen = sends
        c.close()
        tracer.terminate()
        tracer.wait()
    finally:
        if service:
            service.stop()
        pg.remove()

    # The server's log, one decision a run.
    statements, current = [], None
    with open(os.path.join(work, 'postgres.log')) as f:
        for line in f:
            m = re.search(r'LOG:  (?:execute ([^:]*)|statement): (.*)', line)
            if not m:
                continue
            name = m.group(1) if m.group(1) and m.group(1) != '<unnamed>' else m.group(2).split()[0]
            # A decision starts with its key's lookup where there is one,
            # else with its transaction.
            starts = name == 'find_key' or (name == 'BEGIN' and current != ['find_key'])
            if starts:
                current = []
                statements.append(current)
            if current is not None:
                current.append(name.strip())
    statements = statements[-len(reports):]
    by = {}
    for (kind, sends), names in zip(per_report, statements):
        by.setdefault(kind, []).append((sends, names))
    print(f'{len(reports)} reports, one at a time under keys')
    for kind, rows in sorted(by.items()):
        trips = [s for s, _ in rows]
        counts = [len(n) for _, n in rows]
        print(f'{kind} ({len(rows)}): round trips mean {sum(trips) / len(trips):.2f} (min {min(trips)}, max {max(trips)});'
              f' statements mean {sum(counts) / len(counts):.2f} (min {min(counts)}, max {max(counts)})')
        typical = sorted(rows, key=lambda r: (r[0], len(r[1])))[len(rows) // 2]
        print('   e.g. ' + ', '.join(typical[1]))
    return 0


if __name__ == '__main__':
    sys.exit(main())
