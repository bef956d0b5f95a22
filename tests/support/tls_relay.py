#!/usr/bin/env python3
"""The TLS side of the Windows build's HTTPS test servers, run on the Linux side of Wine.

The Windows test programs have no OpenSSL to serve TLS with, so a test that needs an HTTPS server
serves plain HTTP on loopback and starts this relay, which ends TLS with the test certificate and
passes the bytes on. Both commands detach at once and report through files in FOLDER:

  tls_relay.py certificates FOLDER
      makes a CA and a server certificate it signed for 127.0.0.1, ::1 and localhost (ca.pem,
      server.pem, server.key), then writes "ready"
  tls_relay.py relay FOLDER PORT
      listens on 127.0.0.1 at a port the system chooses, writes it to "port", and relays each
      connection whose handshake succeeds to 127.0.0.1:PORT; stops when "stop" appears (then
      writes "stopped") or after an hour, so that nothing outlives a crashed test for long
"""

import os
import socket
import ssl
import subprocess
import sys
import threading
import time

LIFETIME = 3600


def detach():
    """Returns in a child that no longer belongs to the caller (Wine may wait for its start)."""
    if os.fork() > 0:
        os._exit(0)
    os.setsid()
    if os.fork() > 0:
        os._exit(0)
    devnull = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(devnull, fd)


def publish(folder, name, text):
    """Writes a file under its final name only once it is complete."""
    path = os.path.join(folder, name)
    with open(path + ".part", "w") as out:
        out.write(text)
    os.replace(path + ".part", path)


def make_certificates(folder):
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)

    p256 = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"]
    openssl("req", "-x509", *p256, "-keyout", "ca.key", "-out", "ca.pem", "-days", "7",
            "-subj", "/CN=Zenthor Test CA",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *p256, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    publish(folder, "server.ext",
            "basicConstraints=critical,CA:FALSE\n"
            "keyUsage=critical,digitalSignature\n"
            "extendedKeyUsage=serverAuth\n"
            # The address also as a name: curl 7.88's Schannel code matches a host against the
            # certificate's DNS names only, when it checks the server against a CA it was given.
            "subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost,DNS:127.0.0.1\n"
            "authorityKeyIdentifier=keyid\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-set_serial", "2", "-days", "7", "-extfile", "server.ext", "-out", "server.pem")
    publish(folder, "ready", "")


def pump(source, target):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            target.sendall(data)
    except OSError:
        pass
    finally:
        for s in (source, target):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve_connection(context, client, backend_port):
    try:
        client.settimeout(30)
        tls = context.wrap_socket(client, server_side=True)
        tls.settimeout(None)
    except (OSError, ssl.SSLError):
        client.close()
        return
    backend = socket.create_connection(("127.0.0.1", backend_port))
    threading.Thread(target=pump, args=(backend, tls), daemon=True).start()
    pump(tls, backend)


def relay(folder, backend_port):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    listener.settimeout(0.05)
    publish(folder, "port", str(listener.getsockname()[1]))
    started = time.monotonic()
    stop = os.path.join(folder, "stop")
    while not os.path.exists(stop) and time.monotonic() - started < LIFETIME:
        try:
            client, _ = listener.accept()
        except socket.timeout:
            continue
        threading.Thread(target=serve_connection, args=(context, client, backend_port),
                         daemon=True).start()
    listener.close()
    publish(folder, "stopped", "")


def main():
    command, folder = sys.argv[1], sys.argv[2]
    detach()
    if command == "certificates":
        make_certificates(folder)
    elif command == "relay":
        relay(folder, int(sys.argv[3]))


if __name__ == "__main__":
    main()
