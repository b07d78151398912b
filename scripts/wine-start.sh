# Sourced inside the virtual display, before Windows programs are run by a
# tool that reads their output through pipes (ctest). The first Wine process
# starts the wine server and Wine's own system processes, and they inherit
# that process's pipes: a test would then wait for a pipe that never closes.
# So the server and the system processes are started here, on /dev/null, and
# stay up until `wineserver -k`.
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1
