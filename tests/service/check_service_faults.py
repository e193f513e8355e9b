#!/usr/bin/env python3
"""vurn serve under faults, over one PostgreSQL: a service process killed
(kill -9) in the middle of batches, PostgreSQL restarted under load, its
database's disk full (a small tablespace on a tmpfs of its own), database
connections dropped, clients that drop their connection. Every report is
either recorded with its decision or answered with an error and recorded
not at all; a client that retries under its key gets exactly one record;
the services reconnect by themselves. Prints what was sent, recorded,
answered with an error, lost and duplicated.

usage: check_service_faults.py VURN WORK_DIR [--stations N] [--days D]"""
import argparse
import http.client
import json
import os
import random
import shutil
import socket
import subprocess
import sys
import threading
import time

import harness

failures = []
lock = threading.Lock()


def check(condition, what):
    if not condition:
        with lock:
            failures.append(what)
    return condition


class Fleet:
    """The services, which a fault may replace."""

    def __init__(self, vurn, url, token_file, env, work):
        self.vurn, self.url, self.token_file, self.env, self.work = vurn, url, token_file, env, work
        self.services = [self.start(i) for i in range(2)]

    def start(self, i):
        return harness.Service(self.vurn, self.url, self.token_file, env=self.env,
                               log_path=os.path.join(self.work, f'serve-{i}.log'),
                               args=['--connections', '4', '--threads', '32'])

    def port(self, i):
        return self.services[i % len(self.services)].port


def keys_recorded(pg, keys):
    """Which of these keys the database holds (retried while it restarts)."""
    quoted = ','.join("'" + k.replace("'", "''") + "'" for k in keys)
    for _ in range(100):
        try:
            out = pg.sql(f'SELECT key FROM idempotency_keys WHERE key IN ({quoted})', 'vurn')
            return set(out.split()) if out else set()
        except subprocess.CalledProcessError:
            time.sleep(0.2)
    raise RuntimeError('the database did not come back')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('vurn')
    ap.add_argument('work')
    ap.add_argument('--stations', type=int, default=60)
    ap.add_argument('--days', type=int, default=12)
    a = ap.parse_args()
    a.work = os.path.abspath(a.work)
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    os.chmod(a.work, 0o755)
    reports = harness.make_fleet(a.vurn, os.path.join(a.work, 'fleet'), a.stations, a.days, seed=33)
    batch_size = 5
    batches = [reports[i:i + batch_size] for i in range(0, len(reports), batch_size)]

    pg = harness.PgCluster(keep_log_in=a.work)
    pg.start()
    small = pg.scratch('small')
    mounted = False
    fleet = None
    try:
        # The disk that fills: a tmpfs of its own for the database's
        # tablespace, when this run may mount one.
        if os.geteuid() == 0:
            mounted = subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=48m,mode=0700', 'tmpfs', small]).returncode == 0
        if not mounted:
            print('no tmpfs could be mounted (not root?): the full disk is left out')
        ts_dir = os.path.join(small, 'ts')
        os.makedirs(ts_dir)
        pg.chown_for_server(ts_dir)
        pg.chown_for_server(small)
        pg.sql(f"CREATE TABLESPACE small LOCATION '{ts_dir}'")
        pg.create_database('vurn', tablespace='small')
        token_file, token = harness.write_token(a.work)
        fleet = Fleet(a.vurn, pg.url(), token_file, pg.env, a.work)

        progress = [0]
        counts = {'sent': 0, 'error_answers': 0, 'connection_errors': 0, 'full_answers': 0, 'retries': 0, 'commit_unknown': 0}
        acknowledged = {}  # key -> decision_id

        def send(b):
            key = f'b{b}'
            keys = [f'{key}#{i + 1}' for i in range(len(batches[b]))] if len(batches[b]) > 1 else [key]
            attempt = 0
            # Keys an earlier attempt may have recorded though its answer
            # never came (a connection that broke).
            maybe_recorded = set()
            while True:
                port = fleet.port(b + attempt)
                c = harness.Client(port, token, timeout=30)
                try:
                    status, lines, text = c.post_reports(batches[b], key=key)
                except (OSError, http.client.HTTPException):
                    # A process killed while it wrote its answer leaves the
                    # body cut short (IncompleteRead): as good as no answer.
                    status, lines = -1, []
                finally:
                    c.close()
                if status == -1 or c.reconnects:
                    maybe_recorded.update(keys)
                # A commit whose outcome the database could not tell: its
                # key will.
                maybe_recorded.update(k for k, d in zip(keys, lines) if d.get('status') == 'commit_unknown')
                # Reports this attempt recorded stay recorded when a later
                # attempt of the batch is answered with an error for them
                # (the database gone before their key could be read).
                maybe_recorded.update(k for k, d in zip(keys, lines) if d.get('status') == 'recognised')
                with lock:
                    counts['commit_unknown'] += sum(1 for d in lines if d.get('status') == 'commit_unknown')
                if status == 200 and len(lines) == len(batches[b]):
                    with lock:
                        for k, d in zip(keys, lines):
                            acknowledged[k] = d.get('decision_id')
                    return
                with lock:
                    if status == -1:
                        counts['connection_errors'] += 1
                    else:
                        counts['error_answers'] += 1
                        if any(d.get('status') == 'store_full' for d in lines):
                            counts['full_answers'] += 1
                    counts['retries'] += 1
                # A report answered with an error is recorded not at all.
                failed = [k for k, d in zip(keys, lines) if d.get('status') != 'recognised' and k not in maybe_recorded]
                if failed:
                    held = keys_recorded(pg, failed)
                    check(not held, f'reports answered with an error were recorded: {sorted(held)[:3]}')
                attempt += 1
                check(attempt < 400, f'batch {b} never got through')
                if attempt >= 400:
                    return
                time.sleep(0.05)

        def client(worker, workers):
            for b in range(worker, len(batches), workers):
                send(b)
                with lock:
                    counts['sent'] += len(batches[b])
                    progress[0] += 1
                time.sleep(0.01)

        def at(fraction):
            while progress[0] < fraction * len(batches):
                time.sleep(0.01)

        faults = []

        def fault_thread():
            at(0.12)
            # kill -9 in the middle of batches, and a new process in its place.
            fleet.services[0].kill9()
            faults.append('kill -9 of a service process')
            time.sleep(0.3)
            fleet.services[0] = fleet.start(0)
            at(0.30)
            pg.restart()
            faults.append('PostgreSQL restarted')
            at(0.48)
            pg.sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = 'vurn' "
                   "AND pid <> pg_backend_pid()")
            faults.append('database connections dropped')
            at(0.62)
            if mounted:
                # Fill the disk but for a little, wait for the database to
                # answer full, then make room again.
                filler = os.path.join(small, 'filler')
                with open(filler, 'wb') as f:
                    try:
                        while True:
                            f.write(b'\0' * (1 << 20))
                            f.flush()
                    except OSError:
                        pass
                deadline = time.time() + 20
                while counts['full_answers'] < 3 and time.time() < deadline:
                    time.sleep(0.05)
                os.unlink(filler)
                faults.append(f'the disk full ({counts["full_answers"]} answers of a full store)')

        def dropping_client():
            """Clients that drop their connection: one after sending its
            whole request (it retries under its key), one in the middle of
            its body (nothing may be recorded)."""
            extra = reports[:3]
            body = ''.join(r + '\n' for r in extra).encode()
            def connect(n):
                for _ in range(100):
                    try:
                        return socket.create_connection(('127.0.0.1', fleet.port(n)))
                    except OSError:  # the process killed and not yet back
                        time.sleep(0.1)
                raise RuntimeError('no service to connect to')

            at(0.2)
            for n in range(3):
                s = connect(n)
                s.sendall(f'POST /v1/reports HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer {token}\r\n'
                          f'Idempotency-Key: dropped-{n}\r\nContent-Length: {len(body)}\r\n\r\n'.encode() + body)
                s.close()
                s = connect(n)
                s.sendall(f'POST /v1/reports HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer {token}\r\n'
                          f'Idempotency-Key: half-{n}\r\nContent-Length: {len(body)}\r\n\r\n'.encode()
                          + body[:len(body) // 2])
                s.close()
            time.sleep(0.5)
            for n in range(3):
                for attempt in range(200):
                    c = harness.Client(fleet.port(n + 1 + attempt), token)
                    try:
                        status, lines, _ = c.post_reports(extra, key=f'dropped-{n}')
                    except OSError:
                        status = -1
                    c.close()
                    if status == 200:
                        break
                    time.sleep(0.1)

        workers = 8
        threads = [threading.Thread(target=client, args=(w, workers)) for w in range(workers)]
        threads += [threading.Thread(target=fault_thread), threading.Thread(target=dropping_client)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()

        # Exactly one record for each report of the stream, and for each
        # report of the dropped clients, and none of the half-sent ones.
        rows = pg.sql("SELECT key, decision_id FROM idempotency_keys WHERE key LIKE 'b%'", 'vurn').split()
        recorded = dict(r.split('|') for r in rows)
        decisions = int(pg.sql('SELECT count(*) FROM decisions', 'vurn'))
        all_keys = int(pg.sql('SELECT count(*) FROM idempotency_keys', 'vurn'))
        orphans = int(pg.sql('SELECT count(*) FROM decisions WHERE id NOT IN (SELECT decision_id FROM idempotency_keys)',
                             'vurn'))
        expected = {f'b{b}#{i + 1}' if len(batches[b]) > 1 else f'b{b}' for b in range(len(batches))
                    for i in range(len(batches[b]))}
        lost = len(expected - set(recorded)) + sum(1 for k, d in acknowledged.items()
                                                   if k in recorded and str(d) != recorded[k])
        duplicated = orphans
        dropped = pg.sql("SELECT count(*) FROM idempotency_keys WHERE key LIKE 'dropped-%'", 'vurn')
        half = pg.sql("SELECT count(*) FROM idempotency_keys WHERE key LIKE 'half-%'", 'vurn')
        print(f'faults: {"; ".join(faults)}')
        print(f'sent {counts["sent"]}, recorded {len(recorded)}, answered with an error {counts["error_answers"]} '
              f'requests (+{counts["connection_errors"]} connections failed), retried {counts["retries"]}, '
              f'lost {lost}, duplicated {duplicated}; answers of a commit whose outcome was unknown: {counts["commit_unknown"]}')
        check(len(faults) == (4 if mounted else 3), f'not every fault happened: {faults}')
        check(lost == 0, f'{lost} reports lost')
        check(duplicated == 0, f'{duplicated} decisions recorded without their key (duplicates)')
        check(decisions == all_keys, f'{decisions} decisions, {all_keys} keys')
        check(dropped == '9', f'the dropped clients retried under their keys: {dropped} records, not 9')
        check(half == '0', f'a request cut in its body was recorded: {half}')
        check(counts['error_answers'] + counts['connection_errors'] > 0, 'no fault reached a client')
        if mounted:
            check(counts['full_answers'] > 0, 'the full disk gave no clear answer')
        # The services reconnected by themselves: both answer now.
        for s in fleet.services:
            check(harness.wait_healthy(s.port, 10), 'a service did not come back after the faults')
    finally:
        if fleet:
            for s in fleet.services:
                s.stop()
        pg.stop()
        if mounted:
            subprocess.run(['umount', small])
        pg.remove()
    for f in failures:
        print('FAIL:', f)
    print(f'{len(failures)} failure(s)')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
