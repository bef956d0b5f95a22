#!/usr/bin/env python3
"""A distant mirror in front of a local one, for the download benchmarks.

Each `--mirror TARGET_PORT:RATE_MIB:RTT_MS` listens on a 127.0.0.1 port of its own (printed on
stdout, one line per mirror, in the order given, then "ready") and forwards every connection to
127.0.0.1:TARGET_PORT. The answer's bytes pass a token bucket of RATE_MIB MiB/s shared by all of
the mirror's connections (its uplink), or with --per-connection one bucket per connection; the
bucket starts empty and never saves up, so no request gets a burst at its start. Each direction
is delayed by half of RTT_MS. Runs until killed.
"""

import argparse
import asyncio
import socket
import time

CHUNK = 64 * 1024


class Uplink:
    """A shared pace: each chunk leaves no earlier than the previous one's time plus its size at
    the rate; time unused is not saved up."""

    def __init__(self, rate):
        self.rate = rate
        self.next = 0.0

    async def take(self, size):
        now = time.monotonic()
        at = max(now, self.next)
        self.next = at + size / self.rate
        if at > now:
            await asyncio.sleep(at - now)


async def delayed_pipe(reader, writer, delay, uplink):
    """Copies reader to writer: each chunk paced by `uplink` (if any), then held `delay` seconds."""
    queue = asyncio.Queue()

    async def deliver():
        try:
            while True:
                item = await queue.get()
                if item is None:
                    break
                at, data = item
                wait = at - time.monotonic()
                if wait > 0:
                    await asyncio.sleep(wait)
                writer.write(data)
                await writer.drain()
        except (ConnectionError, OSError):
            pass  # the far side left; the connection ends

    sender = asyncio.ensure_future(deliver())
    try:
        await copy(reader, queue, delay, uplink)
    finally:
        queue.put_nowait(None)
        if asyncio.current_task().cancelling():
            sender.cancel()
    try:
        await sender
        if writer.can_write_eof():
            writer.write_eof()
    except (ConnectionError, OSError, asyncio.CancelledError):
        pass


async def copy(reader, queue, delay, uplink):
    try:
        while True:
            data = await reader.read(CHUNK)
            if not data:
                break
            if uplink is not None:
                await uplink.take(len(data))
            queue.put_nowait((time.monotonic() + delay, data))
            # Holds no more than a round trip's worth: the far side stalls as a real link would.
            while queue.qsize() > 64:
                await asyncio.sleep(0.001)
    except (ConnectionError, OSError):
        pass


async def serve_mirror(target_port, rate, rtt_ms, per_connection):
    shared = Uplink(rate)
    delay = rtt_ms / 2000.0

    async def handle(client_reader, client_writer):
        client_writer.get_extra_info("socket").setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target_port)
        except OSError:
            client_writer.close()
            return
        uplink = Uplink(rate) if per_connection else shared
        up = asyncio.ensure_future(delayed_pipe(client_reader, server_writer, delay, None))
        down = asyncio.ensure_future(delayed_pipe(server_reader, client_writer, delay, uplink))
        await asyncio.wait([up, down], return_when=asyncio.FIRST_COMPLETED)
        # Either side closing ends the connection, as a proxy does.
        await asyncio.sleep(delay)
        for task in (up, down):
            task.cancel()
        for writer in (client_writer, server_writer):
            writer.close()

    server = await asyncio.start_server(handle, "127.0.0.1", 0, backlog=256)
    return server


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mirror", action="append", required=True,
                        help="TARGET_PORT:RATE_MIB:RTT_MS")
    parser.add_argument("--per-connection", action="store_true")
    options = parser.parse_args()
    servers = []
    for spec in options.mirror:
        port, rate, rtt = spec.split(":")
        server = await serve_mirror(int(port), float(rate) * (1 << 20), float(rtt),
                                    options.per_connection)
        servers.append(server)
        print(server.sockets[0].getsockname()[1], flush=True)
    print("ready", flush=True)
    await asyncio.gather(*(server.serve_forever() for server in servers))


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
