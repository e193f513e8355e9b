#!/usr/bin/env python3
"""A throwaway PostgreSQL cluster for tests: initdb and pg_ctl in a temporary
folder, as an unprivileged user, listening on 127.0.0.1 only on a free port,
with a password made for this run (scram-sha-256; no trust login).

  pg_cluster.py run [--keep-log] -- COMMAND [ARG...]
      starts a cluster, runs COMMAND with VURN_TEST_PG_URI set to a
      connection URI of the empty database "vurn_test" (and VURN_TEST_PG_DIR
      to the cluster's folder), stops the cluster and removes its folder
      however COMMAND ends, and exits with COMMAND's status.
  pg_cluster.py start DIR
      starts a cluster in DIR (created, must not exist) and prints the URI;
      the cluster runs until `pg_cluster.py stop DIR`.
  pg_cluster.py stop DIR
      stops it and removes DIR.
  pg_cluster.py pg-ctl DIR stop|start
      stops or starts the server of a running cluster without removing it
      (for tests of a database that goes away and comes back).

Run as root (as the tests in CI are), the server runs as the user
"vurn-pg", created without a login shell when it is missing; otherwise as
the caller. PostgreSQL's programs come from /usr/lib/postgresql/15/bin or
PG_BIN.
"""
import os
import pwd
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SERVICE_USER = 'vurn-pg'
DATABASE = 'vurn_test'
ROLE = 'vurn'


def pg_bin():
    for d in (os.environ.get('PG_BIN'), '/usr/lib/postgresql/15/bin'):
        if d and os.path.isfile(os.path.join(d, 'initdb')):
            return d
    sys.exit('pg_cluster: PostgreSQL 15 is not installed (Debian postgresql-15; or set PG_BIN)')


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def run_as():
    """The prefix that runs a program as the server's user."""
    if os.geteuid() != 0:
        return [], None
    try:
        pw = pwd.getpwnam(SERVICE_USER)
    except KeyError:
        subprocess.run(['useradd', '--system', '--no-create-home', '--shell', '/usr/sbin/nologin', SERVICE_USER],
                       check=True)
        pw = pwd.getpwnam(SERVICE_USER)
    return ['setpriv', f'--reuid={pw.pw_uid}', f'--regid={pw.pw_gid}', '--clear-groups', '--'], pw


def call(prefix, args, **kw):
    return subprocess.run(prefix + args, check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


def start(folder):
    bin_dir = pg_bin()
    prefix, pw = run_as()
    os.makedirs(folder, mode=0o700)
    data = os.path.join(folder, 'data')
    if pw:
        os.chown(folder, pw.pw_uid, pw.pw_gid)
    password = secrets.token_hex(16)
    pwfile = os.path.join(folder, 'password')
    with open(pwfile, 'w') as f:
        f.write(password + '\n')
    os.chmod(pwfile, 0o600)
    if pw:
        os.chown(pwfile, pw.pw_uid, pw.pw_gid)
    call(prefix, [os.path.join(bin_dir, 'initdb'), '-D', data, '-U', ROLE, '--pwfile', pwfile,
                  '--auth-local=scram-sha-256', '--auth-host=scram-sha-256', '-E', 'UTF8', '--no-sync'])
    os.remove(pwfile)
    port = free_port()
    with open(os.path.join(folder, 'port'), 'w') as f:
        f.write(str(port))
    with open(os.path.join(folder, 'password'), 'w') as f:
        f.write(password)
    os.chmod(os.path.join(folder, 'password'), 0o600)
    server_start(folder)
    env = dict(os.environ, PGPASSWORD=password)
    call([], [os.path.join(bin_dir, 'createdb'), '-h', '127.0.0.1', '-p', str(port), '-U', ROLE, DATABASE], env=env)
    return uri(folder)


def uri(folder):
    with open(os.path.join(folder, 'port')) as f:
        port = f.read().strip()
    with open(os.path.join(folder, 'password')) as f:
        password = f.read().strip()
    return f'postgresql://{ROLE}:{password}@127.0.0.1:{port}/{DATABASE}?connect_timeout=10'


def server_start(folder):
    bin_dir = pg_bin()
    prefix, _ = run_as()
    with open(os.path.join(folder, 'port')) as f:
        port = f.read().strip()
    data = os.path.join(folder, 'data')
    options = (f'-c listen_addresses=127.0.0.1 -p {port} -k {folder} -c fsync=off -c full_page_writes=off '
               f'-c max_connections=100')
    call(prefix, [os.path.join(bin_dir, 'pg_ctl'), '-D', data, '-o', options, '-l', os.path.join(folder, 'log'),
                  '-w', '-t', '60', 'start'])


def server_stop(folder):
    bin_dir = pg_bin()
    prefix, _ = run_as()
    data = os.path.join(folder, 'data')
    if os.path.isfile(os.path.join(data, 'postmaster.pid')):
        subprocess.run(prefix + [os.path.join(bin_dir, 'pg_ctl'), '-D', data, '-m', 'fast', '-w', '-t', '60', 'stop'],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def stop(folder):
    server_stop(folder)
    shutil.rmtree(folder, ignore_errors=True)


def main(argv):
    if len(argv) >= 2 and argv[0] == 'start':
        print(start(argv[1]))
        return 0
    if len(argv) >= 2 and argv[0] == 'stop':
        stop(argv[1])
        return 0
    if len(argv) >= 3 and argv[0] == 'pg-ctl' and argv[2] in ('start', 'stop'):
        (server_start if argv[2] == 'start' else server_stop)(argv[1])
        return 0
    if argv and argv[0] == 'run':
        rest = argv[1:]
        keep_log = False
        if rest and rest[0] == '--keep-log':
            keep_log, rest = True, rest[1:]
        if not rest or rest[0] != '--' or len(rest) < 2:
            print(__doc__, file=sys.stderr)
            return 2
        base = tempfile.mkdtemp(prefix='vurn-pg-')
        os.chmod(base, 0o755)
        folder = os.path.join(base, 'cluster')
        status = 1
        child = None
        # A signal to this script still stops the cluster.
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(sig, lambda *_: (_ for _ in ()).throw(KeyboardInterrupt()))
        try:
            try:
                connection = start(folder)
            except subprocess.CalledProcessError as e:
                print(f'pg_cluster: {" ".join(e.cmd[-3:])} failed:\n{e.stdout}', file=sys.stderr)
                log = os.path.join(folder, 'log')
                if os.path.isfile(log):
                    print(open(log).read()[-4000:], file=sys.stderr)
                return 1
            env = dict(os.environ, VURN_TEST_PG_URI=connection, VURN_TEST_PG_DIR=folder,
                       VURN_TEST_PG_CLUSTER=os.path.abspath(__file__))
            child = subprocess.Popen(rest[1:], env=env)
            status = child.wait()
        except KeyboardInterrupt:
            if child and child.poll() is None:
                child.terminate()
                try:
                    child.wait(10)
                except subprocess.TimeoutExpired:
                    child.kill()
            status = 1
        finally:
            if keep_log and os.path.isfile(os.path.join(folder, 'log')):
                shutil.copy(os.path.join(folder, 'log'), os.path.join(tempfile.gettempdir(), 'vurn-pg-last.log'))
            stop(folder)
            shutil.rmtree(base, ignore_errors=True)
        return status
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
