"""Waiting for things to happen, and the two failures a wait or a check ends
with. Nothing in the harness waits a fixed time and then looks: the show has no
clock and runs as fast as the machine lets it, so every wait is for something
to happen, with a generous deadline that ends as soon as it happens."""

import time

# How long anything may take to happen before a wait gives up. Generous, for
# a machine that is slow or busy; a wait ends as soon as its event comes.
PATIENCE_S = 120


class DriverError(Exception):
    """Something the show did not do in time; the message says what."""


class CheckFailure(Exception):
    """A check of a test case that did not hold; the message says what."""


def check(condition, message):
    """Raises CheckFailure with the message unless the condition holds."""
    if not condition:
        raise CheckFailure(message)


def wait_until(what, predicate, timeout=PATIENCE_S, interval=0.02):
    """Polls predicate() until it returns something true and returns that;
    raises DriverError naming `what` when the deadline passes first."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise DriverError("%s did not happen within %d s" % (what, timeout))
        time.sleep(interval)
