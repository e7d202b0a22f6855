#!/usr/bin/env bash
# Builds the Debian package from the build folder as `make package` does, checks it with lintian and
# the desktop's validators, installs it into a fresh root of its own, starts each installed program
# there on the offscreen platform (the catalogue on its demo base) and removes the package again,
# which must leave nothing behind.
#   tests/package/PackageTest.sh <build folder> <source folder> [thread-sanitizer]
# Exit 77 (a skip) when a tool it needs is missing; scripts/setup.sh installs them all.
set -uo pipefail

build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
sanitizer=${3:-}
work=$build/package-test
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$work/out/orvisto_${version}_amd64.deb
ddeb=$work/out/orvisto-dbgsym_${version}_amd64.ddeb
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
step() { echo "== $*"; }

for tool in cpack dpkg dpkg-deb lintian appstreamcli desktop-file-validate file readelf timeout; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed (scripts/setup.sh installs it)"
        exit 77
    fi
done

rm -rf "$work"
mkdir -p "$work"

step "building the package"
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" \
        -D CPACK_OUTPUT_FILE_PREFIX="$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack failed"
    exit 1
fi
[ -f "$deb" ] || { fail "no $deb"; exit 1; }
[ -f "$ddeb" ] || fail "no debug symbols package $ddeb"

step "contents"
contents=$work/contents.txt
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$contents"
programs=()
for program in Orvisto2 Tabulor Lexara orvisto; do
    [ -x "$build/bin/$program" ] && programs+=("$program")
done
expected=(/usr/share/mime/packages/orvisto2.xml /usr/share/metainfo/org.example.orvisto.Orvisto2.metainfo.xml
          /usr/share/doc/orvisto/copyright /usr/share/doc/orvisto/changelog.gz
          /usr/share/orvisto2/languages/russian.lng /usr/share/orvisto2/examples/demo.ovb)
for program in "${programs[@]}"; do
    expected+=("/usr/bin/$program" "/usr/share/man/man1/$program.1.gz")
done
for entry in orvisto2 tabulor lexara; do
    expected+=("/usr/share/applications/$entry.desktop" "/usr/share/icons/hicolor/scalable/apps/$entry.svg")
    for size in 16 22 24 32 48 64 128 256; do
        expected+=("/usr/share/icons/hicolor/${size}x$size/apps/$entry.png")
    done
done
for file in "${expected[@]}"; do
    grep -qxF "$file" "$contents" || fail "the package lacks $file"
done
# Every program the build makes and installs is in the package, and nothing else is in /usr/bin.
while read -r file; do
    name=${file#/usr/bin/}
    [[ " ${programs[*]} " == *" $name "* ]] || fail "unexpected program $file"
done < <(grep '^/usr/bin/.' "$contents")
if grep -q '/appstream/' "$contents"; then fail "the AppStream sources went into the program folder"; fi

step "dependencies and debug symbols"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libqt6core6 libqt6widgets6 libc6; do
    [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: dpkg-shlibdeps did not run"
done
if command -v apt-get >/dev/null; then
    # The computed dependencies are met by the libraries the programs run with here.
    if simulated=$(apt-get install --simulate --no-install-recommends "$deb" 2>&1) &&
        grep -q '^Inst orvisto ' <<<"$simulated"; then
        missing=$(grep '^Inst ' <<<"$simulated" | grep -v '^Inst orvisto ')
        [ -z "$missing" ] || fail "dependencies not installed here: $missing"
    else
        fail "apt-get cannot install the package here: $simulated"
    fi
fi
extracted=$work/extracted
dpkg-deb -x "$deb" "$extracted"
dpkg-deb -x "$ddeb" "$work/dbgsym" 2>/dev/null
for program in "${programs[@]}"; do
    binary=$extracted/usr/bin/$program
    if readelf -S "$binary" | grep -q '\.debug_info'; then fail "$program is not stripped"; fi
    id=$(readelf -n "$binary" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
    symbols=$work/dbgsym/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    if [ -z "$id" ] || ! readelf -S "$symbols" 2>/dev/null | grep -q '\.debug_info'; then
        fail "no debug symbols for $program (build id ${id:-none})"
    fi
done

step "lintian"
# Errors and warnings of either package fail; the informational tags the README lists stay.
lintian "$deb" "$ddeb" 2>&1 | grep -v 'running with root privileges' | tee "$work/lintian.txt"
if grep -q '^[EW]: ' "$work/lintian.txt"; then fail "lintian reports errors or warnings"; fi

step "appstreamcli and desktop-file-validate"
metainfo=$extracted/usr/share/metainfo/org.example.orvisto.Orvisto2.metainfo.xml
# --no-net: the screenshots and the home page are on the web, which the tests never reach.
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
for entry in "$extracted"/usr/share/applications/*.desktop; do
    out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate $(basename "$entry"): $out"
    [ -z "$out" ] || fail "desktop-file-validate $(basename "$entry") hints: $out"
    grep '^Exec=' "$entry" | grep -qv '^Exec=/usr/bin/' && fail "$(basename "$entry") runs no installed program"
done
grep -qx 'Exec=/usr/bin/Orvisto2 --new' "$extracted/usr/share/applications/orvisto2.desktop" ||
    fail "the main entry has no New catalogue action"
grep -qx 'Exec=/usr/bin/Orvisto2 --demo' "$extracted/usr/share/applications/orvisto2.desktop" ||
    fail "the main entry has no Open demo action"
# The screenshots the metainfo names are the committed pictures, of the sizes it gives.
while read -r width height name; do
    picture=$source/data/appstream/screenshots/$name
    if [ ! -f "$picture" ]; then
        fail "screenshot $name is not in data/appstream/screenshots"
    elif ! file "$picture" | grep -q "PNG image data, $width x $height,"; then
        fail "screenshot $name is not $width x $height: $(file -b "$picture")"
    fi
done < <(sed -n 's|.*width="\([0-9]*\)" height="\([0-9]*\)">https://[^<]*/\([^/<]*\)</image>.*|\1 \2 \3|p' "$metainfo")

step "installing into a fresh root"
root=$work/root
if [ "$(id -u)" -eq 0 ]; then
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
    touch "$root/var/lib/dpkg/status"
    # The fresh root has no libraries of its own: the programs run with this machine's, whose
    # presence the dependency check above has shown.
    dpkg --root="$root" --force-depends -i "$deb" "$ddeb" >"$work/dpkg-install.log" 2>&1 ||
        { cat "$work/dpkg-install.log"; fail "dpkg -i into the fresh root"; }
    # Every file the packages list is there with the sum their md5sums give.
    verify=$(dpkg --root="$root" --verify orvisto orvisto-dbgsym 2>&1)
    [ -z "$verify" ] || fail "dpkg --verify: $verify"
    installed_by=dpkg
else
    echo "not root: the package is unpacked with dpkg-deb -x, and its removal is not checked"
    dpkg-deb -x "$deb" "$root"
    installed_by=dpkg-deb
fi
[ -x "$root/usr/bin/Orvisto2" ] || fail "Orvisto2 is not installed in $root"

home=$work/home
mkdir -p "$home/config/Orvisto/Orvisto2" "$home/data"
# A backup copy made at opening shows that the demo base was read and opened; no exit question.
printf '[Base]\nMakeBackUp=1\n[Confirmations]\nExiting=0\n' >"$home/config/Orvisto/Orvisto2/Orvisto2.ini"
run_env=(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen HOME="$home" XDG_CONFIG_HOME="$home/config"
         XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime")
mkdir -p -m 700 "$home/runtime"

step "the installed programs"
out=$("${run_env[@]}" "$root/usr/bin/Orvisto2" --version 2>&1)
[ "$out" = "Orvisto2 $version" ] || fail "Orvisto2 --version printed: $out"
if [ "$sanitizer" = thread-sanitizer ]; then
    echo "thread sanitizer build: the programs are not started (as in the install test)"
else
    # Starts a program, waits up to 30 s for a file it must make (or 3 s when none), then ends it:
    # it must still be running then.
    start_and_stop() {
        local name=$1 wait_for=$2
        shift 2
        "${run_env[@]}" "$@" >"$work/$name.log" 2>&1 &
        local pid=$! tries=0
        local limit=15
        [ -n "$wait_for" ] && limit=150
        while [ $tries -lt $limit ]; do
            [ -n "$wait_for" ] && [ -f "$wait_for" ] && break
            kill -0 $pid 2>/dev/null || break
            sleep 0.2
            tries=$((tries + 1))
        done
        if ! kill -0 $pid 2>/dev/null; then
            wait $pid
            fail "$name ended by itself (status $?): $(cat "$work/$name.log")"
            return
        fi
        kill $pid
        wait $pid 2>/dev/null
        if [ -n "$wait_for" ] && [ ! -f "$wait_for" ]; then fail "$name made no $wait_for"; fi
    }
    demo=$home/data/Orvisto/Orvisto2/examples
    start_and_stop Orvisto2 "$demo/demo.bak" "$root/usr/bin/Orvisto2" --demo
    [ -f "$demo/demo.ovb" ] && [ -f "$demo/covers/$(ls "$root/usr/share/orvisto2/examples/covers" | head -n 1)" ] ||
        fail "the demo base was not copied into the user's data folder"
    start_and_stop Tabulor "" "$root/usr/bin/Tabulor" "$demo/demo.ovb"
    start_and_stop Lexara "" "$root/usr/bin/Lexara"
    if [ -x "$root/usr/bin/orvisto" ]; then
        "${run_env[@]}" "$root/usr/bin/orvisto" --help >"$work/orvisto.log" 2>&1 ||
            fail "orvisto --help: $(cat "$work/orvisto.log")"
    fi
fi

if [ $installed_by = dpkg ]; then
    step "removing the package"
    dpkg --root="$root" --purge orvisto-dbgsym orvisto >"$work/dpkg-remove.log" 2>&1 ||
        { cat "$work/dpkg-remove.log"; fail "dpkg --purge"; }
    left=$(cd "$root" && find . -path ./var -prune -o -print | grep -v '^\.$')
    [ -z "$left" ] || fail "the removal left behind: $left"
fi

if [ $failures -ne 0 ]; then
    echo "$failures failure(s); the package is in $work/out"
    exit 1
fi
rm -rf "$work"
echo "package test passed"
