"""What the screen-reader tests share: the program's application on the AT-SPI bus."""
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find_application(name, seconds=0):
    """The application of that name on the bus, looked for until it shows or seconds have
    passed (once with 0); None when it does not."""
    deadline = time.time() + seconds
    while True:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name:
                return app
        if time.time() >= deadline:
            return None
        time.sleep(0.5)
