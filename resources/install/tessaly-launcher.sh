#!/bin/sh
# Starts Tessaly from its installed folder. The program finds its data, pictures and manual
# beside its executable, so it is started there, wherever the installation lives and through
# however many links this launcher is reached.
here=$(dirname "$(readlink -f "$0")")
exec "$here/../lib/tessaly/tessaly" "$@"
