#!/usr/bin/env bash
# Makes the Debian package with cpack into a scratch folder and checks it: the package's name
# and dependencies (found in the binaries by dpkg-shlibdeps, plus the fonts), exactly the files
# it must hold under /usr, and the menu entry naming the /usr paths. Leaves the package's files
# unpacked in SCRATCH_DIR/root for the checks that follow.
#
#   deb_package.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$(realpath "$1")
scratch=$(realpath -m "$2")

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
rm -rf "$scratch"
mkdir -p "$scratch"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$scratch"/mnemora_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one mnemora_*.deb in $scratch"
deb=${debs[0]}

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = mnemora ] || fail "the package is not called mnemora"
depends=$(field Depends)
for needed in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6charts6 libqt6svg6 \
    fonts-liberation fonts-ebgaramond; do
    [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] ||
        fail "Depends lacks $needed: $depends"
done

# The regular files, exactly; the folders that hold them follow from these.
expected="./usr/bin/mnemora
./usr/bin/mnemora-lab
./usr/share/applications/mnemora.desktop
./usr/share/doc/mnemora/copyright
./usr/share/icons/hicolor/32x32/apps/mnemora.png
./usr/share/man/man1/mnemora-lab.1
./usr/share/man/man1/mnemora.1
./usr/share/metainfo/io.github.mnemora.metainfo.xml
./usr/share/mnemora/lessons/better.txt
./usr/share/mnemora/lessons/dense.txt
./usr/share/mnemora/lessons/inverse.txt
./usr/share/mnemora/lessons/overload.txt
./usr/share/mnemora/lessons/recall.txt
./usr/share/mnemora/pattern2"
files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $NF }' | LC_ALL=C sort)
[ "$files" = "$expected" ] || fail "the package holds other files than expected:
$(diff <(echo "$expected") <(echo "$files") || true)"

root=$scratch/root
dpkg-deb --extract "$deb" "$root"
desktop=$root/usr/share/applications/mnemora.desktop
grep -qx "Exec=/usr/bin/mnemora" "$desktop" || fail "the menu entry's Exec is not /usr/bin/mnemora"
grep -qx "Path=/usr/share/mnemora" "$desktop" ||
    fail "the menu entry's Path is not /usr/share/mnemora"
for program in mnemora mnemora-lab; do
    file "$root/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
done
cmp -s "$root/usr/share/mnemora/pattern2" "$(dirname "$0")/../../data/pattern2" ||
    fail "the packaged letter file differs from data/pattern2"
copyright=$root/usr/share/doc/mnemora/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
grep -qx 'License: MIT' "$copyright" || fail "the copyright file names no MIT licence"
grep -qx 'Copyright: The Mnemora developers' "$copyright" ||
    fail "the copyright file names no copyright holder"
echo "PASS: $(basename "$deb"), Depends: $depends"
