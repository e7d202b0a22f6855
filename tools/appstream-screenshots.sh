#!/usr/bin/env bash
# Takes the AppStream screenshots (data/appstream/screenshots/) anew from the window tests' own
# pictures of the demo base: the lending round's main window, the output round's print preview and the
# overdue reminder. Run after `make build`; the sizes in the metainfo file must follow the pictures
# (the package test checks them).
set -euo pipefail
cd "$(dirname "$0")/.."
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
export QT_QPA_PLATFORM=offscreen ORVISTO_SHOTS=$shots
build/bin/test_output --gtest_filter='OutputScenario*' >/dev/null 2>&1
build/bin/test_lending >/dev/null 2>&1
target=data/appstream/screenshots
cp "$shots/lend-main-window.png" "$target/main-window.png"
cp "$shots/print-preview.png" "$shots/overdue-reminder.png" "$target/"
file "$target"/*.png
