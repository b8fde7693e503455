#!/usr/bin/env bash
# Checks the desktop entry and the AppStream metainfo as the desktop's menus and software
# centres read them: the entry must pass desktop-file-validate without even a hint (a hint such
# as two main categories puts the program twice in the menu), the metainfo appstreamcli validate.
# Usage: validate-desktop-files.sh RESOURCES_DIR. Exits 77 (skipped) when a tool is missing.
set -uo pipefail
resources=$1
for tool in desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed (scripts/install-deps.sh test installs it)"
        exit 77
    fi
done

status=0
entry_report=$(desktop-file-validate "$resources/sonotime.desktop" 2>&1)
if [ $? -ne 0 ] || [ -n "$entry_report" ]; then
    echo "desktop-file-validate: $entry_report"
    status=1
fi
if ! appstreamcli validate --no-net "$resources/io.github.sonotime.Sonotime.metainfo.xml"; then
    status=1
fi
exit $status
