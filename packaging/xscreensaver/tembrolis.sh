#!/bin/sh
# The tembrolis show as an xscreensaver saver: it runs beside its default
# pictures with the options the daemon passes (--root and the settings). The
# folders are found from where this command lies (usr/libexec/xscreensaver),
# so an unpacked copy works as well as the installed one.
usr=$(dirname "$(readlink -f "$0")")/../..
cd "$usr/share/games/tembrolis" || exit 1
exec "$usr/lib/games/tembrolis/tembrolis" "$@"
