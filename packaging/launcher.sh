#!/bin/sh
# Starts Vistrek in its own folder, where it looks for its sibling tool
# (./vistrek-mac); the libraries and plugins are found beside the program.
here=$(dirname "$(readlink -f "$0")")
cd "$here/../lib/vistrek" || exit 1
exec ./vistrek "$@"
