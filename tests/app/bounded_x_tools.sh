# Sourced by the scripts that drive the program's windows. An X tool that hangs on a busy or
# dying display ends after a while instead of holding the test until CTest's own timeout, which
# would leave no logs behind.
xdotool() { timeout 20 xdotool "$@"; }
import() { timeout 30 import "$@"; }
