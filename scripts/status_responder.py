#!/usr/bin/env python3
"""A stand-in game server for the screenshot script: answers the status queries on 127.0.0.1.

Listens on a free UDP port (printed on the first line of standard output) and answers the
connectionless "getstatus" and "getinfo" requests as a CoD4 server would, with a host name, a
map and players whose names are in Cyrillic and Greek. Each request is noted on standard error.
Stops on SIGTERM or SIGINT.
"""
import signal
import socket
import sys

PREFIX = b"\xff\xff\xff\xff"
INFO = {
    "sv_hostname": "^1VELMORA ^7Zenthor ^3| Season 4",
    "mapname": "mp_zenthor_docks",
    "g_gametype": "war",
    "sv_maxclients": "24",
}
# Score, ping, name.
PLAYERS = [
    (42, 35, "Иван"),
    (37, 48, "Αλέξης"),
    (29, 61, "^2Дмитрий"),
    (18, 22, "Σοφία"),
    (7, 80, "Łukasz"),
]


def info_string(extra):
    fields = dict(INFO, **extra)
    return "".join(f"\\{key}\\{value}" for key, value in fields.items())


def status_reply():
    lines = ["statusResponse", info_string({})]
    lines += [f'{score} {ping} "{name}"' for score, ping, name in PLAYERS]
    return PREFIX + ("\n".join(lines) + "\n").encode("utf-8")


def info_reply(challenge):
    extra = {"clients": str(len(PLAYERS)), "challenge": challenge}
    return PREFIX + ("infoResponse\n" + info_string(extra) + "\n").encode("utf-8")


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    print(sock.getsockname()[1], flush=True)
    while True:
        data, sender = sock.recvfrom(2048)
        if not data.startswith(PREFIX):
            continue
        request = data[len(PREFIX):].decode("latin-1").strip()
        print(request, file=sys.stderr, flush=True)
        if request.startswith("getstatus"):
            sock.sendto(status_reply(), sender)
        elif request.startswith("getinfo"):
            parts = request.split(maxsplit=1)
            sock.sendto(info_reply(parts[1] if len(parts) > 1 else ""), sender)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
