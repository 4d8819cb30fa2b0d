"""A real SMTP server for the e-mail delivery tests (Debian's python3-aiosmtpd).

Usage: smtp_server.py <cert.pem> <key.pem> <user> <password>
Listens on a free loopback port with STARTTLS required before AUTH (PLAIN and LOGIN), prints
"listening <port>", then one JSON line per message accepted: envelope and raw content.
Recipients containing "reject" are refused with 550, as a real server refuses a mailbox.
"""
import asyncio
import json
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Recorder:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if "reject" in address:
            return "550 5.1.1 <%s>: Recipient address rejected: mailbox unavailable" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        print(json.dumps({
            "from": envelope.mail_from,
            "to": envelope.rcpt_tos,
            "tls": session.ssl is not None,
            "user": session.login_data.decode() if isinstance(session.login_data, bytes) else session.login_data,
            "content": envelope.content.decode("utf-8", "replace"),
        }), flush=True)
        return "250 2.0.0 Message accepted for delivery"


class FreePortController(Controller):
    """Listens on whatever port the system gives; aiosmtpd itself needs a fixed one."""

    def _trigger_server(self):
        self.port = self.server.sockets[0].getsockname()[1]
        super()._trigger_server()


def main():
    cert, key, user, password = sys.argv[1:5]
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == user \
            and auth_data.password.decode() == password
        return AuthResult(success=ok, handled=False)

    controller = FreePortController(Recorder(), hostname="127.0.0.1", port=0, tls_context=context,
                            require_starttls=True, authenticator=authenticate,
                            auth_required=True, auth_require_tls=True)
    controller.start()
    print("listening %d" % controller.port, flush=True)
    try:
        for _ in sys.stdin:
            pass  # runs until the test closes our standard input
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
