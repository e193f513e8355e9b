#!/usr/bin/env python3
"""The analyst page in a real headless Chromium: for a fleet station that
went through changes, the page shows its reports, the identifiers that
changed and its flags; the screenshot is kept as the test's artefact.

usage: check_analyst_page.py VURN WORK_DIR CHROMIUM"""
import html.parser
import json
import os
import shutil
import subprocess
import sys

import harness

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


class Dom(html.parser.HTMLParser):
    """The rows of the reports table, and the marks of the timeline."""

    def __init__(self):
        super().__init__()
        self.rows = []
        self.marks = {}
        self.cell = None
        self.in_row = False
        self.loaded = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'body':
            self.loaded = a.get('data-loaded')
        classes = (a.get('class') or '').split()
        for c in classes:
            if c.endswith('-mark'):
                self.marks[c] = self.marks.get(c, 0) + 1
            if c.startswith('flag-') and 'flag-mark' in classes:
                self.marks[c] = self.marks.get(c, 0) + 1
        if tag == 'tr' and 'report-row' in classes:
            self.rows.append([])
            self.in_row = True
        elif tag == 'td' and self.in_row:
            self.rows[-1].append('')
            self.cell = True

    def handle_endtag(self, tag):
        if tag == 'tr':
            self.in_row = False
        if tag == 'td':
            self.cell = None

    def handle_data(self, data):
        if self.cell and self.in_row:
            self.rows[-1][-1] += data


def chromium(browser, profile, args):
    argv = [browser, '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--disable-background-networking', '--disable-component-update', '--disable-sync',
            '--user-data-dir=' + profile, '--virtual-time-budget=15000'] + args
    if os.geteuid() == 0:
        argv.insert(1, '--no-sandbox')
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)


def main():
    vurn, work, browser = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    fleet_dir = os.path.join(work, 'fleet')
    reports = harness.make_fleet(vurn, fleet_dir, stations=20, days=90, seed=5,
                                 extra=['--set', 'restore_per_year=3'])
    token_file, token = harness.write_token(work)
    svc = harness.Service(vurn, 'sqlite:' + os.path.join(work, 'stations.db'), token_file,
                          log_path=os.path.join(work, 'serve.log'))
    try:
        c = harness.Client(svc.port, token)
        decided = []
        for i in range(0, len(reports), 100):
            # Under a key, so that a kept-alive connection the service closed
            # meanwhile (seen on a loaded machine) is retried safely.
            status, lines, _ = c.post_reports(reports[i:i + 100], key=f'page-batch-{i}')
            check(status == 200, f'posting the fleet: {status}')
            decided += lines
        # The station with the most identifier changes, as the decisions
        # themselves said them when they were made.
        changes = {}
        counts = {}
        for d in decided:
            if d.get('decision') != 'matched':
                continue
            st = d['station']
            counts[st] = counts.get(st, 0) + 1
            changed = [k for k, v in (d.get('identifiers') or {}).items()
                       if (v if isinstance(v, str) else v.get('outcome')) == 'changed']
            changes.setdefault(st, set()).update(changed)
        check(changes, 'no station of the fleet changed an identifier')
        station = max(changes, key=lambda s: (len(changes[s]), counts[s]))
        reports_of_station = sum(1 for d in decided if d.get('station') == station)

        profile = os.path.join(work, 'chromium-profile')
        url = f'http://127.0.0.1:{svc.port}/#token={token}&station={station}'
        out = chromium(browser, profile, ['--dump-dom', url])
        check(out.returncode == 0, f'chromium --dump-dom failed: {out.stderr[-500:]}')
        dom = Dom()
        dom.feed(out.stdout.decode('utf-8', 'replace'))
        check(dom.loaded == station, f'the page did not load station {station} (loaded: {dom.loaded})')
        check(len(dom.rows) == reports_of_station,
              f'the page shows {len(dom.rows)} reports, the station has {reports_of_station}')
        shown_changes = set()
        for row in dom.rows:
            if len(row) >= 7 and row[6].strip():
                shown_changes.update(x.strip() for x in row[6].split(','))
        check(changes[station] <= shown_changes,
              f'changed identifiers {sorted(changes[station])} not all shown: {sorted(shown_changes)}')
        check(dom.marks.get('change-mark', 0) >= len(changes[station]),
              f'the timeline has {dom.marks.get("change-mark", 0)} change marks')
        check(dom.marks.get('match-mark', 0) > 0, 'the timeline has no match marks')
        check(all(row[7].strip() for row in dom.rows if len(row) >= 8), 'a report row does not say why')

        # A replay is flagged on the page: the station's first report again.
        first = next(r for r, d in zip(reports, decided) if d.get('station') == station)
        status, lines, _ = c.post_reports([first])
        check(lines and lines[0].get('counter', {}).get('verdict') == 'replay', 'the report sent again is no replay')
        out = chromium(browser, profile, ['--dump-dom', url])
        dom = Dom()
        dom.feed(out.stdout.decode('utf-8', 'replace'))
        check(dom.marks.get('flag-replay', 0) >= 1, 'the timeline does not flag the replay')
        check(any('replay' in ''.join(row) for row in dom.rows), 'the table does not flag the replay')

        # Found by an identifier's value instead of its id: the station's
        # field 41 as its latest report carried it.
        latest = [r for r, d in zip(reports, decided) if d.get('station') == station][-1]
        opened = json.loads(subprocess.run([vurn, 'open', latest], stdout=subprocess.PIPE, check=True).stdout)
        out = chromium(browser, profile, ['--dump-dom', f'http://127.0.0.1:{svc.port}/#token={token}&station='
                                          + opened['fields']['41']])
        dom = Dom()
        dom.feed(out.stdout.decode('utf-8', 'replace'))
        check(dom.loaded == station, f'searching field 41 on the page loaded {dom.loaded}, not {station}')

        # A station whose counter forked (the fleet restores stations from
        # backups often): the page flags the fork on its timeline and in
        # its table, as a restore, a clone or a fork not yet told apart.
        forked = [d['station'] for d in decided if d.get('counter', {}).get('verdict') == 'fork' and d.get('station')]
        if check(forked, 'no decision of the fleet saw a fork'):
            out = chromium(browser, profile, ['--dump-dom', f'http://127.0.0.1:{svc.port}/#token={token}&station='
                                              + forked[0]])
            dom = Dom()
            dom.feed(out.stdout.decode('utf-8', 'replace'))
            marks = sum(dom.marks.get('flag-' + k, 0) for k in ('restore', 'clone', 'fork'))
            check(dom.loaded == forked[0] and marks >= 1, f'the fork of station {forked[0]} is not flagged: {dom.marks}')
            check(any(w in ''.join(row) for row in dom.rows for w in ('restore', 'clone', 'fork')),
                  'the table does not flag the fork')

        shot = os.path.join(work, 'analyst-page.png')
        out = chromium(browser, profile, ['--window-size=1400,1100', '--screenshot=' + shot, url])
        check(out.returncode == 0 and os.path.getsize(shot) > 10000 if os.path.exists(shot) else False,
              f'no screenshot: {out.stderr[-300:]}')
        print('screenshot:', shot)
    finally:
        svc.stop()
    for f in failures:
        print('FAIL:', f)
    print(f'{len(failures)} failure(s)')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
