"""What the service tests share: a PostgreSQL of their own, vurn serve
processes, HTTP calls and a fleet's report stream.

PostgreSQL runs from its own initdb in a temporary folder, as an
unprivileged user, on 127.0.0.1 only and a free port, with a password that
only a password file holds (never a command line). Everything listens on
loopback.
"""
import http.client
import json
import os
import pwd
import secrets
import shutil
import signal
import socket
import subprocess
import tempfile
import time

PG_BIN = '/usr/lib/postgresql/15/bin'


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def _unprivileged_user():
    """The user PostgreSQL runs as: ourselves, or when we are root, an
    unprivileged system account."""
    if os.geteuid() != 0:
        return None
    for name in ('postgres', 'nobody'):
        try:
            return pwd.getpwnam(name)
        except KeyError:
            continue
    raise RuntimeError('no unprivileged user to run PostgreSQL as')


class PgCluster:
    """A PostgreSQL 15 of the test's own."""

    def __init__(self, durable=False, keep_log_in=None):
        # The server's user must reach its folder: a checkout or build tree
        # may sit below folders only their owner can enter, so the cluster
        # lives in a temporary folder of its own.
        self.root = root = tempfile.mkdtemp(prefix='vurn-pg-')
        os.chmod(root, 0o755)
        self.data = os.path.join(root, 'pgdata')
        self.user = _unprivileged_user()
        self.port = None
        self.password = secrets.token_hex(16)
        self.passfile = os.path.join(root, 'pgpass')
        self.log = os.path.join(root, 'postgres.log')
        pwfile = os.path.join(root, 'pw')
        with open(pwfile, 'w') as f:
            f.write(self.password + '\n')
        if self.user:
            for path in (root, pwfile):
                os.chown(path, self.user.pw_uid, self.user.pw_gid)
        self._run([f'{PG_BIN}/initdb', '-D', self.data, '-U', 'vurn', '--auth=scram-sha-256',
                   f'--pwfile={pwfile}', '-E', 'UTF8', '--no-sync'])
        os.unlink(pwfile)
        with open(os.path.join(self.data, 'postgresql.conf'), 'a') as f:
            f.write("listen_addresses = '127.0.0.1'\nunix_socket_directories = ''\n"
                    "max_connections = 200\nshared_buffers = 64MB\n")
            # Tests need no durability across a power cut; a benchmark does.
            if not durable:
                f.write('fsync = off\n')
        self.env = dict(os.environ, PGPASSFILE=self.passfile, PGCONNECT_TIMEOUT='5')
        self.keep_log_in = keep_log_in

    def _run(self, argv, check=True, **kw):
        if self.user:
            argv = ['setpriv', f'--reuid={self.user.pw_uid}', f'--regid={self.user.pw_gid}', '--clear-groups'] + argv
        done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd='/', **kw)
        if check and done.returncode != 0:
            # What PostgreSQL's own program said is the reason.
            raise RuntimeError(f'{" ".join(argv)} failed (exit {done.returncode}): '
                               f'{done.stdout.decode(errors="replace")}')
        return done

    def start(self):
        if self.port is None:
            self.port = free_port()
            with open(self.passfile, 'w') as f:
                f.write(f'127.0.0.1:{self.port}:*:vurn:{self.password}\n')
            os.chmod(self.passfile, 0o600)
        self._run([f'{PG_BIN}/pg_ctl', '-D', self.data, '-l', self.log, '-w', '-t', '60',
                   '-o', f'-p {self.port}', 'start'])

    def stop(self, mode='fast'):
        self._run([f'{PG_BIN}/pg_ctl', '-D', self.data, '-m', mode, '-w', 'stop'], check=False)

    def restart(self):
        self._run([f'{PG_BIN}/pg_ctl', '-D', self.data, '-l', self.log, '-m', 'fast', '-w', '-t', '60',
                   '-o', f'-p {self.port}', 'restart'])

    def url(self, database='vurn'):
        return f'postgresql://vurn@127.0.0.1:{self.port}/{database}'

    def sql(self, query, database='postgres'):
        """Runs one statement with psql; returns the rows' text."""
        out = subprocess.run(['psql', '-X', '-q', '-t', '-A', '-v', 'ON_ERROR_STOP=1', '-d', self.url(database),
                              '-c', query], env=self.env, check=True, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
        return out.stdout.strip()

    def create_database(self, name, tablespace=None):
        self.sql(f'CREATE DATABASE {name}' + (f' TABLESPACE {tablespace}' if tablespace else ''))

    def chown_for_server(self, path):
        if self.user:
            os.chown(path, self.user.pw_uid, self.user.pw_gid)

    def scratch(self, name):
        """A folder beside the cluster that the server's user can reach."""
        path = os.path.join(self.root, name)
        os.makedirs(path)
        os.chmod(path, 0o755)
        return path

    def remove(self):
        """Stops the server (if still running) and removes its folder,
        keeping its log in keep_log_in when given (a failed run's evidence)."""
        self.stop()
        if self.keep_log_in and os.path.exists(self.log):
            shutil.copy(self.log, os.path.join(self.keep_log_in, 'postgres.log'))
        shutil.rmtree(self.root, ignore_errors=True)


class Service:
    """One vurn serve process."""

    def __init__(self, vurn, db, token_file, env=None, args=(), log_path=None):
        self.log_path = log_path
        self.log = open(log_path, 'ab') if log_path else subprocess.DEVNULL
        self.proc = subprocess.Popen([vurn, 'serve', '--db', db, '--listen', '127.0.0.1:0',
                                      '--token-file', token_file] + list(args),
                                     stdout=subprocess.PIPE, stderr=self.log, env=env)
        line = self.proc.stdout.readline().decode().strip()
        if not line.startswith('listening 127.0.0.1:'):
            self.proc.wait(timeout=10)
            raise RuntimeError(f'vurn serve did not start (exit {self.proc.returncode}): {line!r}')
        self.port = int(line.rsplit(':', 1)[1])

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        return self.proc.returncode

    def kill9(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()


class Client:
    """One keep-alive HTTP/1.1 connection to a service."""

    def __init__(self, port, token, timeout=30):
        self.port, self.token, self.timeout = port, token, timeout
        self.conn = None
        self.reconnects = 0

    def request(self, method, path, body=None, key=None, token=None, headers=None):
        h = {'Authorization': 'Bearer ' + (self.token if token is None else token)}
        if token == '':
            h = {}
        if key is not None:
            h['Idempotency-Key'] = key
        if body is not None:
            h['Content-Type'] = 'text/plain'
        h.update(headers or {})
        # A kept-alive connection the server closed meanwhile is opened
        # again. A request that may have reached the server is sent again
        # only when sending it twice is safe: a read, or under its key.
        retry_safe = method == 'GET' or key is not None
        for attempt in range(3):
            if self.conn is None:
                self.conn = http.client.HTTPConnection('127.0.0.1', self.port, timeout=self.timeout)
            try:
                self.conn.request(method, path, body=body, headers=h)
                res = self.conn.getresponse()
                data = res.read()
                if res.getheader('Connection', '').lower() == 'close':
                    self.close()
                return res.status, data.decode('utf-8', 'replace')
            except (http.client.RemoteDisconnected, BrokenPipeError, ConnectionResetError) as e:
                self.close()
                self.reconnects += 1
                if attempt == 2 or not retry_safe:
                    raise
        raise AssertionError('unreachable')

    def close(self):
        if self.conn is not None:
            self.conn.close()
            self.conn = None

    def post_reports(self, reports, key=None):
        status, text = self.request('POST', '/v1/reports', body=''.join(r + '\n' for r in reports).encode(), key=key)
        lines = [json.loads(l) for l in text.splitlines() if l.strip()] if text.startswith('{') else []
        return status, lines, text


def wait_healthy(port, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            c = http.client.HTTPConnection('127.0.0.1', port, timeout=2)
            c.request('GET', '/healthz')
            if c.getresponse().status == 200:
                return True
        except OSError:
            pass
        time.sleep(0.1)
    return False


def make_fleet(vurn, out, stations, days, seed=7, extra=()):
    os.makedirs(out, exist_ok=True)
    subprocess.run([vurn, 'fleet', '--out', out, '--stations', str(stations), '--days', str(days),
                    '--seed', str(seed)] + list(extra), check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(out, 'reports.txt')) as f:
        return [l.strip() for l in f if l.strip()]


def write_token(folder):
    path = os.path.join(folder, 'token')
    token = secrets.token_urlsafe(24)
    with open(path, 'w') as f:
        f.write(token + '\n')
    os.chmod(path, 0o600)
    return path, token


def metric(text, name):
    """The value of one sample line of the Prometheus text, 0 when absent."""
    for line in text.splitlines():
        if line.startswith(name + ' '):
            return float(line.split()[-1])
    return 0.0
