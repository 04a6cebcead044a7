"""Reading what a program wrote to a pseudo-terminal, for the e2e tests."""
import os


def read_rest(master):
    """Everything the terminal still gives until the program closes it."""
    data = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:   # the other side is closed
            break
        if not chunk:
            break
        data += chunk
    return data
