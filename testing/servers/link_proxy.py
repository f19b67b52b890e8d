#!/usr/bin/env python3
"""A forwarding proxy that makes loopback look like a real link.

Every connection accepted on 127.0.0.1:PORT is forwarded to the target
(127.0.0.1:TARGET_PORT) through two one-way pipes, one each way, shared by
all connections as a real access link is shared:

  - opening a connection costs one round trip (the handshake) before the
    first byte can pass;
  - each byte is serialised at the link's bandwidth, in the order it was
    read, across all connections going the same way;
  - each byte then arrives half a round trip later.

So a request and its answer cost one round trip plus their bytes over the
bandwidth, a new connection one more round trip, and a client that keeps
its connection and pipelines nothing pays a round trip per file. The bytes
pass unchanged: the proxy knows nothing of HTTP.

  link_proxy.py --target-port N [--port P] [--rtt-ms 40] [--mbit 16]
                [--port-file F] [--log F]

With --port 0 (the default) a free port is chosen; its number is printed
on the first line and written to --port-file. --log counts connections
and bytes each way, with the wall-clock times of the first connection and
of the last byte delivered to a client, written when each connection
closes.
"""
import argparse
import asyncio
import os
import sys
import time

CHUNK = 16 * 1024


class Pipe:
    """One direction of the link: a serialiser then a fixed delay."""

    def __init__(self, bytes_per_second, delay):
        self.bytes_per_second = bytes_per_second
        self.delay = delay
        self.free_at = 0.0  # when the serialiser has sent what it was given

    def arrival(self, size):
        now = time.monotonic()
        start = max(now, self.free_at)
        if self.bytes_per_second:
            self.free_at = start + size / self.bytes_per_second
        else:
            self.free_at = start
        return self.free_at + self.delay


class Stats:
    def __init__(self, path):
        self.path = path
        self.connections = 0
        self.up = 0
        self.down = 0
        self.first_accept = None   # wall-clock times, to set beside other logs
        self.last_delivery = None

    def write(self):
        if not self.path:
            return
        tmp = self.path + ".tmp"
        with open(tmp, "w") as out:
            out.write("connections %d\nup %d\ndown %d\n" %
                      (self.connections, self.up, self.down))
            if self.first_accept is not None:
                out.write("first_accept %.4f\n" % self.first_accept)
            if self.last_delivery is not None:
                out.write("last_delivery %.4f\n" % self.last_delivery)
        os.replace(tmp, self.path)


async def carry(reader, writer, pipe, count, delivered=None):
    """Reads from one side and delivers to the other at the pipe's pace.

    Reading runs ahead of delivery (each chunk is stamped with its arrival
    time when read), so the link stays busy the way a real one does; a
    bounded queue keeps memory small when the far side reads slowly."""
    queue = asyncio.Queue(maxsize=256)

    async def read():
        try:
            while True:
                data = await reader.read(CHUNK)
                if not data:
                    break
                count(len(data))
                await queue.put((pipe.arrival(len(data)), data))
        except (ConnectionError, OSError):
            pass
        await queue.put((None, None))

    async def deliver():
        try:
            while True:
                at, data = await queue.get()
                if data is None:
                    break
                wait = at - time.monotonic()
                if wait > 0:
                    await asyncio.sleep(wait)
                writer.write(data)
                await writer.drain()
                if delivered:
                    delivered()
            if writer.can_write_eof():
                writer.write_eof()
        except (ConnectionError, OSError):
            pass

    await asyncio.gather(read(), deliver())


async def serve(args):
    bytes_per_second = args.mbit * 1_000_000 / 8 if args.mbit > 0 else 0
    half = args.rtt_ms / 2000.0
    up = Pipe(bytes_per_second, half)
    down = Pipe(bytes_per_second, half)
    stats = Stats(args.log)

    async def handle(client_reader, client_writer):
        stats.connections += 1
        if stats.first_accept is None:
            stats.first_accept = time.time()
        # SYN out, SYN-ACK back: the client may send only after a full trip.
        await asyncio.sleep(2 * half)
        try:
            server_reader, server_writer = await asyncio.open_connection(
                "127.0.0.1", args.target_port)
        except OSError:
            client_writer.close()
            return

        def count_up(n):
            stats.up += n

        def count_down(n):
            stats.down += n

        def delivered_down():
            stats.last_delivery = time.time()

        await asyncio.gather(
            carry(client_reader, server_writer, up, count_up),
            carry(server_reader, client_writer, down, count_down, delivered_down))
        for w in (client_writer, server_writer):
            try:
                w.close()
            except OSError:
                pass
        stats.write()

    server = await asyncio.start_server(handle, "127.0.0.1", args.port)
    port = server.sockets[0].getsockname()[1]
    if args.port_file:
        with open(args.port_file, "w") as out:
            out.write("%d\n" % port)
    print(port, flush=True)
    stats.write()
    async with server:
        await server.serve_forever()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--target-port", type=int, required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--rtt-ms", type=float, default=40.0)
    parser.add_argument("--mbit", type=float, default=16.0,
                        help="bandwidth each way in Mbit/s; 0 for none")
    parser.add_argument("--port-file")
    parser.add_argument("--log")
    args = parser.parse_args()
    try:
        asyncio.run(serve(args))
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
