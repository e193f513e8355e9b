#!/usr/bin/env python3
"""Many vurn serve processes over one PostgreSQL, many clients, a fleet's
report stream interleaved so that each station's reports reach different
processes: the decisions are those of one vurn recognise over the same
reports in the order the service recorded them; no station is made twice
and no counter update is lost. With --bench it also measures throughput
and latency against one vurn recognise on SQLite (the floor).

usage: check_service_load.py VURN WORK_DIR [--stations N] [--days D]
                             [--processes P] [--clients C] [--bench]"""
import argparse
import json
import multiprocessing
import os
import queue
import shutil
import subprocess
import sys
import threading
import time

import harness

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def percentile(values, p):
    values = sorted(values)
    if not values:
        return 0.0
    k = min(len(values) - 1, max(0, int(round(p / 100.0 * (len(values) - 1)))))
    return values[k]


def comparable(d, names):
    """A decision with its station ids replaced by names given in order of
    first appearance, and without the row id. The ids are the database's
    own: a station made in a transaction that was rolled back and run again
    leaves a gap in the service's ids that one recogniser does not have."""
    def name(s):
        if not s:
            return s
        if s not in names:
            names[s] = f'S{len(names) + 1}'
        return names[s]
    out = {k: v for k, v in d.items() if k not in ('decision_id',)}
    out['station'] = name(d.get('station', ''))
    out['candidates'] = [dict(c, station=name(c.get('station'))) if isinstance(c, dict) else name(c)
                         for c in d.get('candidates', [])]
    # A clone names the station it was copied from by its id too.
    if isinstance(d.get('counter'), dict) and d['counter'].get('fork_of'):
        out['counter'] = dict(d['counter'], fork_of=name(d['counter']['fork_of']))
    return json.dumps(out, sort_keys=True)


def _client_process(ports, token, reports, threads, next_index, out, batch=1):
    """One process of clients: THREADS threads take reports in stream order
    from the shared counter, BATCH a request; each result goes back through
    OUT, with the latency of its request."""
    results = []
    lock = threading.Lock()

    def work():
        conns = [harness.Client(p, token, timeout=60) for p in ports]
        while True:
            with next_index.get_lock():
                j = next_index.value
                next_index.value += batch
            if j >= len(reports):
                break
            sent = reports[j:j + batch]
            c = conns[(j // batch) % len(conns)]
            start = time.perf_counter()
            try:
                status, lines, text = c.post_reports(sent, key=f'load-{j}')
            except Exception as e:  # noqa: BLE001 - every failure is counted
                status, lines, text = -1, [], str(e)
            latency = time.perf_counter() - start
            ok = status == 200 and len(lines) == len(sent)
            with lock:
                for i in range(len(sent)):
                    results.append((j + i, lines[i] if ok else None, latency,
                                    None if ok else (j + i, status, text[:200])))
        for c in conns:
            c.close()

    workers = [threading.Thread(target=work) for _ in range(threads)]
    for t in workers:
        t.start()
    for t in workers:
        t.join()
    out.put(results)


def run_clients(services, token, reports, clients, processes, batch=1):
    """Sends report j to process j mod P, one report a request (or batch
    b of BATCH reports to process b mod P), by C
    client threads taking the stream in order, spread over several client
    processes so that one interpreter's lock does not set the rate; returns
    answers and latencies."""
    ctx = multiprocessing.get_context('fork')
    next_index = ctx.Value('q', 0)
    out = ctx.Queue()
    processes = max(1, min(processes, clients))
    ports = [s.port for s in services]
    children = [ctx.Process(target=_client_process,
                            args=(ports, token, reports, clients // processes + (1 if i < clients % processes else 0),
                                  next_index, out, batch))
                for i in range(processes)]
    start = time.perf_counter()
    for c in children:
        c.start()
    gathered = [out.get() for _ in children]
    seconds = time.perf_counter() - start
    for c in children:
        c.join()
    answers = [None] * len(reports)
    latencies = [0.0] * len(reports)
    errors = []
    for results in gathered:
        for j, answer, latency, error in results:
            answers[j], latencies[j] = answer, latency
            if error:
                errors.append(error)
    return answers, latencies, errors, seconds


def recognise(vurn, db, reports, work, name):
    path = os.path.join(work, name + '.txt')
    with open(path, 'w') as f:
        f.writelines(r + '\n' for r in reports)
    start = time.perf_counter()
    with open(path, 'rb') as inp:
        out = subprocess.run([vurn, 'recognise', '--db', db], stdin=inp, stdout=subprocess.PIPE, check=True)
    seconds = time.perf_counter() - start
    return [json.loads(l) for l in out.stdout.decode().splitlines() if l.strip()], seconds


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('vurn')
    ap.add_argument('work')
    ap.add_argument('--stations', type=int, default=200)
    ap.add_argument('--days', type=int, default=60)
    ap.add_argument('--processes', type=int, default=4)
    ap.add_argument('--clients', type=int, default=64)
    ap.add_argument('--client-processes', type=int, default=4)
    ap.add_argument('--threads', type=int, default=96)
    ap.add_argument('--connections', type=int, default=8)
    ap.add_argument('--bench', action='store_true')
    ap.add_argument('--batch', type=int, default=1, help='reports a request, each its own transaction')
    ap.add_argument('--sqlite', action='store_true', help='one process on SQLite instead of PostgreSQL')
    a = ap.parse_args()
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    os.chmod(a.work, 0o755)
    reports = harness.make_fleet(a.vurn, os.path.join(a.work, 'fleet'), a.stations, a.days, seed=20)
    print(f'fleet: {a.stations} stations, {a.days} days, {len(reports)} reports')

    pg = None if a.sqlite else harness.PgCluster(durable=a.bench, keep_log_in=a.work)
    if a.sqlite:
        a.processes = 1
        db, env = 'sqlite:' + os.path.join(a.work, 'service.db'), None
    else:
        pg.start()
        db, env = pg.url(), pg.env
    services = []
    try:
        if pg:
            pg.create_database('vurn')
        token_file, token = harness.write_token(a.work)
        services = [harness.Service(a.vurn, db, token_file, env=env,
                                    log_path=os.path.join(a.work, f'serve-{i}.log'),
                                    args=['--threads', str(a.threads)] + ([] if a.sqlite else ['--connections', str(a.connections)]))
                    for i in range(a.processes)]
        answers, latencies, errors, seconds = run_clients(services, token, reports, a.clients, a.client_processes,
                                                         a.batch)
        sent = len(reports)
        answered = sum(1 for x in answers if x is not None)
        check(not errors, f'{len(errors)} requests failed, first: {errors[:3]}')
        rate = sent / seconds
        print(f'service: {a.processes} processes, {a.clients} clients, {a.batch} a request: {sent} reports in {seconds:.2f} s, '
              f'{rate:.0f} reports/s, p50 {percentile(latencies, 50) * 1000:.2f} ms, '
              f'p99 {percentile(latencies, 99) * 1000:.2f} ms')

        if a.bench:
            # Where the time goes: by decision, and the stream's first day
            # (most of the new stations) against the rest.
            by = {}
            first_day = len(reports) // a.days
            for j, x in enumerate(answers):
                if x is not None:
                    by.setdefault(x.get('decision', '?'), []).append(latencies[j])
                    by.setdefault('first day' if j < first_day else 'later days', []).append(latencies[j])
            print('  ' + '; '.join(f'{k} {len(v)}: p50 {percentile(v, 50) * 1000:.1f} ms, p99 {percentile(v, 99) * 1000:.1f} ms'
                                   for k, v in sorted(by.items())))
            with open(os.path.join(a.work, 'latencies.txt'), 'w') as f:
                f.writelines(f'{j} {latencies[j]:.6f} {(answers[j] or {}).get("decision", "-")}\n' for j in range(len(reports)))

        # The order the service recorded them in, and one recogniser over
        # the same reports in that order.
        done = [(x['decision_id'], j) for j, x in enumerate(answers) if x is not None and 'decision_id' in x]
        check(len(done) == answered, 'a decision came without its row id')
        done.sort()
        ids = [i for i, _ in done]
        check(len(set(ids)) == len(ids), 'two reports were answered with one decision row')
        ordered = [reports[j] for _, j in done]
        single, single_seconds = recognise(a.vurn, 'sqlite:' + os.path.join(a.work, 'single.db'), ordered, a.work,
                                           'ordered')
        check(len(single) == len(ordered), 'vurn recognise answered another number of reports')
        names_service, names_single = {}, {}
        differing = []
        for (did, j), s in zip(done, single):
            x = comparable(answers[j], names_service)
            y = comparable(s, names_single)
            if x != y:
                differing.append((did, x, y))
        check(not differing, f'{len(differing)} decisions differ from one recogniser in recorded order; first: '
                             f'{differing[:1]}')
        made = [x['station'] for x in answers if x and x.get('decision') == 'new']
        check(len(made) == len(set(made)), 'a station was made twice')
        made_single = [x['station'] for x in single if x.get('decision') == 'new']
        check(len(made) == len(made_single), f'{len(made)} stations made, one recogniser made {len(made_single)}')

        # Every station's record counts each of its decisions: no update lost.
        per_station = {}
        for x in answers:
            if x and x.get('station') and x.get('decision') in ('matched', 'new'):
                per_station[x['station']] = per_station.get(x['station'], 0) + 1
        c = harness.Client(services[0].port, token)
        lost_updates = 0
        for st, n in per_station.items():
            status, text = c.request('GET', '/v1/stations/' + st)
            if status != 200 or json.loads(text).get('reports') != n:
                lost_updates += 1
        check(lost_updates == 0, f'{lost_updates} stations do not count all their decisions')
        if pg:
            recorded = int(pg.sql('SELECT count(*) FROM idempotency_keys', 'vurn') or 0)
        else:
            recorded = int(subprocess.run(['sqlite3', db[len('sqlite:'):], 'SELECT count(*) FROM idempotency_keys'],
                                          stdout=subprocess.PIPE, text=True).stdout.strip() or 0)
        print(f'sent {sent}, recorded {recorded}, errors {len(errors)}, lost {sent - recorded - len(errors)}, '
              f'duplicated {max(0, len(ids) - len(set(ids)))}, stations {len(made)}')
        check(recorded == answered, f'{recorded} reports recorded, {answered} answered')

        if a.bench:
            floor, floor_seconds = recognise(a.vurn, 'sqlite:' + os.path.join(a.work, 'floor.db'), reports, a.work,
                                             'stream')
            floor_rate = len(reports) / floor_seconds
            print(f'floor: one vurn recognise on SQLite: {len(reports)} reports in {floor_seconds:.2f} s, '
                  f'{floor_rate:.0f} reports/s; the service reaches {rate / floor_rate:.2f} x')
    finally:
        for s in services:
            s.stop()
        if pg:
            pg.remove()
    for f in failures:
        print('FAIL:', f)
    print(f'{len(failures)} failure(s)')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
