#!/usr/bin/python3
"""A loopback FTP server for the tests and benchmarks (pyftpdlib).

Prints "PORT <n>" once it listens on 127.0.0.1 and serves until it is killed or its
standard input closes. With --cert and --key it speaks explicit FTPS only (AUTH TLS,
PROT P required).
"""
import argparse
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--perm", default="elradfmwMT")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--masquerade", help="address the 227 reply names")
    parser.add_argument("--anonymous", action="store_true", help="also allow anonymous")
    args = parser.parse_args()

    level = os.environ.get("TAVI_FTP_SERVER_LOG", "WARNING")
    logging.basicConfig(level=getattr(logging, level, logging.WARNING), stream=sys.stderr)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm=args.perm)
    if args.anonymous:
        authorizer.add_anonymous(args.root)

    handler = FTPHandler
    if args.cert:
        from pyftpdlib.handlers import TLS_FTPHandler
        handler = TLS_FTPHandler
        handler.certfile = args.cert
        handler.keyfile = args.key
        handler.tls_control_required = True
        handler.tls_data_required = True
    handler.authorizer = authorizer
    if args.masquerade:
        handler.masquerade_address = args.masquerade

    # The server ends with its parent: standard input closes when the test ends, also
    # when it crashes.
    def watch_parent():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_parent, daemon=True).start()

    server = FTPServer(("127.0.0.1", args.port), handler)
    server.max_cons = 64
    print("PORT", server.address[1], flush=True)
    server.serve_forever(timeout=0.5)


if __name__ == "__main__":
    main()
