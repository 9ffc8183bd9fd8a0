#!/usr/bin/env bash
# The program runner print_view_check.sh is given for a program whose drawing
# is served over http (http_serve.sh); CTRL_PRINT_DRAWING names the drawing.
#   http_print_run.sh <program.exe>
exec bash "$(dirname "$0")/http_serve.sh" "$CTRL_PRINT_DRAWING" "$@"
