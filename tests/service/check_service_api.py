#!/usr/bin/env python3
"""One vurn serve on SQLite, through its HTTP API: the token, idempotency
keys, the routes, and bad input, each with a clear status and nothing
recorded; nothing of a report or the token in its log.

usage: check_service_api.py VURN WORK_DIR DEVELOPMENT_KEYS"""
import json
import os
import re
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


def sqlite_count(path, table):
    out = subprocess.run(['sqlite3', path, f'SELECT count(*) FROM {table}'], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True)
    return int(out.stdout.strip() or 0)


def decisions_total(client):
    status, text = client.request('GET', '/metrics')
    assert status == 200, status
    return sum(harness.metric(text, f'vurn_decisions_total{{decision="{k}"}}') for k in ('matched', 'new', 'uncertain'))


def main():
    vurn, work, dev_keys = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    reports = harness.make_fleet(vurn, os.path.join(work, 'fleet'), stations=12, days=30, seed=21)
    check(len(reports) >= 40, f'the fleet gave only {len(reports)} reports')
    token_file, token = harness.write_token(work)
    log_path = os.path.join(work, 'serve.log')
    svc = harness.Service(vurn, 'sqlite:' + os.path.join(work, 'stations.db'), token_file, log_path=log_path,
                          args=['--max-body', str(256 * 1024), '--max-reports', '50', '--threads', '4'])
    try:
        c = harness.Client(svc.port, token)

        # The token: every route but /healthz and the page's document.
        anonymous = harness.Client(svc.port, token)
        check(anonymous.request('GET', '/healthz', token='')[0] == 200, '/healthz without a token is not 200')
        for method, path, body in (('GET', '/metrics', None), ('GET', '/v1/stations?identifier=x', None),
                                   ('GET', '/v1/stations/1', None), ('POST', '/v1/reports', reports[0].encode())):
            for given in ('', token + 'x', token[:-1], 'x' * len(token)):
                status, _ = anonymous.request(method, path, body=body, token=given)
                check(status == 401, f'{method} {path} with a wrong or no token: {status}, not 401')
            status, _ = anonymous.request(method, path, body=body, headers={'Authorization': 'Basic ' + token})
            check(status == 401, f'{method} {path} with a Basic token: {status}')
        check(decisions_total(c) == 0, 'a refused request was decided')

        # A batch under a key, and its retry: one record each.
        batch = reports[:10]
        status, first, first_text = c.post_reports(batch, key='batch-1')
        check(status == 200 and len(first) == 10, f'a batch of 10: {status}, {len(first)} decisions')
        check(all(d.get('status') == 'recognised' for d in first), 'a report of the fleet was not recognised')
        status, again, again_text = c.post_reports(batch, key='batch-1')
        check(status == 200 and again_text == first_text, 'a retry under its key did not give the stored decisions')
        check(decisions_total(c) == 10, f'a retry recorded again: {decisions_total(c)} decisions for 10 reports')
        status, text = c.request('GET', '/metrics')
        check(harness.metric(text, 'vurn_stored_answers_total') == 10, 'the retry was not answered from the keys')
        # The same key for other reports is refused, and records nothing.
        status, lines, _ = c.post_reports(reports[10:20], key='batch-1')
        check(status == 409, f'a key given again with other reports: {status}, not 409')
        check(decisions_total(c) == 10, 'reports under a reused key were recorded')
        # The same report under a new key is a replay, recorded as one.
        status, lines, _ = c.post_reports([batch[0]], key='replay-1')
        check(status == 200 and lines and lines[0].get('counter', {}).get('verdict') == 'replay',
              f'a report sent again under a new key is no replay: {lines}')
        check(decisions_total(c) == 11, 'the replay was not recorded')

        # The rest of the fleet without keys, one a request and in batches.
        for r in reports[10:20]:
            status, lines, _ = c.post_reports([r])
            check(status == 200 and len(lines) == 1, f'one report: {status}')
        decided_rest = []
        for i in range(20, len(reports), 25):
            status, lines, _ = c.post_reports(reports[i:i + 25])
            check(status == 200 and len(lines) == len(reports[i:i + 25]), f'a batch: {status}')
            decided_rest += lines
        recorded = decisions_total(c)
        check(recorded == len(reports) + 1, f'{recorded} decisions recorded for {len(reports) + 1} reports')

        # Bad input: a clear status each, nothing recorded, the service
        # unaffected.
        line = reports[0]
        bad = [
            ('garbage', b'\x00\xff garbage \x01\n', 422),
            ('broken JSON', b'{"report": "abc\n', 422),
            ('a report cut short', line[:len(line) // 2].encode(), 422),
            ('an empty body', b'', 400),
            ('blank lines only', b'\n \r\n\n', 400),
            ('a line over the limit', b'A' * (65 * 1024), 413),
            ('a body over the limit', (line + '\n') * (256 * 1024 // len(line) + 2), 413),
            ('too many reports', ('x\n' * 51).encode(), 413),
        ]
        for what, body, expected in bad:
            if isinstance(body, str):
                body = body.encode()
            status, text = c.request('POST', '/v1/reports', body=body)
            check(status == expected, f'{what}: {status}, not {expected}')
            if status == 422:
                d = json.loads(text.splitlines()[0])
                check(d.get('status') not in (None, 'recognised') and 'error' in d, f'{what}: no status in {text[:200]}')
        for what, key in (('a key with a blank', 'a b'), ('a key too long', 'k' * 201)):
            status, _ = c.request('POST', '/v1/reports', body=line.encode(), key=key)
            check(status == 400, f'{what}: {status}, not 400')
        # A garbage line in a batch of good ones: the good ones are decided.
        status, lines, _ = c.post_reports([reports[1], 'not a report at all', reports[2]], key='mixed-1')
        check(status == 422 and [d.get('status') for d in lines] == ['recognised', 'not_a_report', 'recognised'],
              f'a batch with one bad report: {status} {[d.get("status") for d in lines]}')
        check(decisions_total(c) == recorded + 2, 'a batch with a bad report did not record exactly its good ones')
        recorded += 2
        check(harness.wait_healthy(svc.port, 5), 'the service is unhealthy after bad input')

        # The routes of the stations.
        by_station = {}
        status, lines, _ = c.post_reports([reports[3]], key='lookup-1')
        station = lines[0]['station']
        recorded += 1
        status, text = c.request('GET', '/v1/stations/' + station)
        check(status == 200, f'GET /v1/stations/{station}: {status}')
        s = json.loads(text) if status == 200 else {}
        check(s.get('station') == station, 'the station route names another station')
        check(len(s.get('history', [])) >= 2, 'the station route shows no history')
        for path in ('/v1/stations/no-such-station', '/v1/stations/999999999'):
            check(c.request('GET', path)[0] == 404, f'{path} is not 404')
        check(c.request('GET', '/v1/stations/' + '%2e%2e%2f')[0] == 404, 'a path with an encoded slash is not 404')
        check(c.request('GET', '/v1/stations?identifier=')[0] == 400, 'an empty search is not 400')
        # The station's field 41 as its latest report sent it: the index
        # holds the values stations hold now.
        latest = [r for r, d in zip(reports[20:], decided_rest) if d.get('station') == station]
        latest = latest[-1] if latest else reports[3]
        opened = json.loads(subprocess.run([vurn, 'open', latest], stdout=subprocess.PIPE, check=True).stdout)
        field41 = opened['fields']['41']
        status, text = c.request('GET', '/v1/stations?identifier=' + field41)
        found = json.loads(text) if status == 200 else []
        check(station in [f.get('station') for f in found], f'searching field 41 did not find {station}: {found}')
        status, text = c.request('GET', "/v1/stations?identifier=%27%20OR%201=1--")
        check(status == 200 and json.loads(text) == [], f'a search with SQL in it found something: {text[:200]}')

        check(decisions_total(c) == recorded, 'reading recorded something')
        status, text = c.request('GET', '/metrics')
        check(harness.metric(text, 'vurn_decision_seconds_count') == recorded, 'the latency histogram misses decisions')
        check(c.request('GET', '/')[0] == 200, 'the page is not served')
    finally:
        code = svc.stop()
    check(code == 0, f'vurn serve ended with {code} on SIGTERM')

    # The log names requests by digests only.
    log = open(log_path, encoding='latin-1').read()
    check('POST /v1/reports' in log, 'the log holds no request line')
    check(token not in log, 'the token is in the log')
    for r in reports[:20]:
        check(r[20:60] not in log, 'a report is in the log')
    check('batch-1' not in log, 'an idempotency key is in the log')

    # A service of another installation's settings opens none of these
    # reports, and records nothing.
    other_keys = os.path.join(work, 'other.keys')
    with open(dev_keys) as f:
        text = f.read()
    text = re.sub(r'(?m)^(report_key\s*=\s*)(\S)', lambda m: m.group(1) + ('Q' if m.group(2) != 'Q' else 'R'), text)
    with open(other_keys, 'w') as f:
        f.write(text)
    other = harness.Service(vurn, 'sqlite:' + os.path.join(work, 'other.db'), token_file,
                            args=['--settings', other_keys])
    try:
        c = harness.Client(other.port, token)
        status, lines, _ = c.post_reports(reports[:3])
        check(status == 422 and all(d.get('status') != 'recognised' for d in lines),
              f'reports of another installation: {status} {[d.get("status") for d in lines]}')
        check(decisions_total(c) == 0, 'a report of another installation was recorded')
    finally:
        other.stop()

    # SQLite, one process killed in the middle of a batch: after a restart
    # the retry under the key records each report exactly once.
    db_path = os.path.join(work, 'killed.db')
    svc = harness.Service(vurn, 'sqlite:' + db_path, token_file, args=['--max-reports', '1000'])
    body = ''.join(r + '\n' for r in reports[:300]).encode()
    def send():
        try:
            harness.Client(svc.port, token).request('POST', '/v1/reports', body=body, key='killed-1')
        except OSError:
            pass
    sender = threading.Thread(target=send)
    sender.start()
    deadline = time.time() + 20
    while time.time() < deadline and sqlite_count(db_path, 'decisions') < 20:
        time.sleep(0.005)
    svc.kill9()
    sender.join()
    before = sqlite_count(db_path, 'decisions')
    check(0 < before < 300, f'the kill did not come in the middle of the batch ({before} of 300 recorded)')
    check(sqlite_count(db_path, 'idempotency_keys') == before, 'a decision was recorded without its key')
    svc = harness.Service(vurn, 'sqlite:' + db_path, token_file, args=['--max-reports', '1000'])
    try:
        status, lines, _ = harness.Client(svc.port, token).post_reports(reports[:300], key='killed-1')
        check(status == 200 and len(lines) == 300, f'the retry after the kill: {status}')
        check(sqlite_count(db_path, 'decisions') == 300 and sqlite_count(db_path, 'idempotency_keys') == 300,
              f'after the retry {sqlite_count(db_path, "decisions")} decisions for 300 reports')
    finally:
        svc.stop()

    # Beyond loopback only when told.
    out = subprocess.run([vurn, 'serve', '--db', 'sqlite:' + os.path.join(work, 'x.db'), '--listen', '0.0.0.0:0',
                          '--token-file', token_file], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
    check(out.returncode == 1 and b'loopback' in out.stderr, 'vurn serve listened beyond loopback untold')
    out = subprocess.run([vurn, 'serve', '--db', 'sqlite:' + os.path.join(work, 'x.db'), '--listen', '127.0.0.1:0',
                          '--token-file', os.path.join(work, 'missing')], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, timeout=30)
    check(out.returncode == 1 and b'token' in out.stderr, 'vurn serve started without its token file')

    for f in failures:
        print('FAIL:', f)
    print(f'{len(failures)} failure(s)')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
