#!/usr/bin/env bash
# Installs the Debian packages the project needs and fetches JUCE 8 (Debian 13's
# source package) into the project's dependency folder, outside git, and applies our
# own fixes to it (scripts/patches; each file says why).
# Safe to run again: what is already there is reused.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
deps="${TONVALE_DEPS_DIR:-$root/.deps}"
juce_version="8.0.6+ds-2"
juce_patches=(juce-webview-dead-child.patch)
# The marker names the fetched version and, once they are in, our patches: a tree
# fetched before a patch was added is patched, not fetched again.
juce_patched="$juce_version+tonvale.1"
juce_dir="$deps/juce"
marker="$juce_dir/.tonvale-juce-version"

log() { printf '[setup] %s\n' "$*" >&2; }
die() { printf '[setup] error: %s\n' "$*" >&2; exit 1; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
    local wanted=() missing=()
    mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$here/packages.txt")
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        log "installing: ${missing[*]}"
        as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q \
            || die "apt-get update failed"
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" \
            || die "could not install: ${missing[*]}"
    fi
    # The image may carry its own Node.js (with npm built in), which conflicts with Debian's npm.
    if ! command -v npm >/dev/null 2>&1; then
        log "installing nodejs and npm"
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends nodejs npm \
            || die "could not install nodejs and npm"
    fi
}

juce_marked() {
    [ -f "$marker" ] && [ "$(cat "$marker")" = "$1" ] \
        && [ -f "$juce_dir/CMakeLists.txt" ] && [ -d "$juce_dir/extras/Build/juceaide" ]
}

patch_juce() {
    local p file
    for p in "${juce_patches[@]}"; do
        file="$here/patches/$p"
        # A run cut short after a patch but before the marker finds it in place.
        if patch -d "$juce_dir" -p1 -R --dry-run --force -s <"$file" >/dev/null 2>&1; then
            continue
        fi
        log "patching JUCE: $p"
        patch -d "$juce_dir" -p1 --forward --batch --no-backup-if-mismatch -s <"$file" >&2 \
            || die "$p does not apply to JUCE $juce_version"
    done
    echo "$juce_patched" > "$marker"
}

fetch_juce() {
    juce_marked "$juce_patched" && return 0
    if juce_marked "$juce_version"; then
        patch_juce
        return 0
    fi
    log "fetching JUCE $juce_version from Debian's archive"
    local apt="$deps/apt"
    rm -rf "$apt" "$deps/src" "$juce_dir"
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/etc" "$deps/src"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main" \
        > "$apt/etc/sources.list"
    # A private configuration: the system's own sources and lists stay untouched.
    local opts=(
        -o "Dir::Etc::SourceList=$apt/etc/sources.list"
        -o "Dir::Etc::SourceParts=/dev/null"
        -o "Dir::State::Lists=$apt/lists"
        -o "Dir::Cache=$apt/cache"
        -o "APT::Sandbox::User=root"
    )
    apt-get "${opts[@]}" update -q >&2 || die "could not reach Debian's archive for the juce source package"
    (cd "$deps/src" && apt-get "${opts[@]}" source -q "juce=$juce_version" >&2) \
        || die "apt-get source juce=$juce_version failed"
    local tree
    tree="$(find "$deps/src" -maxdepth 1 -mindepth 1 -type d -name 'juce-*' | head -n 1)"
    [ -n "$tree" ] || die "the juce source package did not unpack"
    [ -f "$tree/CMakeLists.txt" ] && [ -d "$tree/extras/Build/juceaide" ] && [ -d "$tree/modules/juce_audio_processors" ] \
        || die "the unpacked juce tree lacks CMakeLists.txt, juceaide or its modules"
    grep -q 'VERSION 8.0.6' "$tree/CMakeLists.txt" || die "the unpacked juce tree is not JUCE 8.0.6"
    head -n 1 "$tree/debian/changelog" | grep -q "($juce_version)" || die "unexpected Debian version of juce"
    mv "$tree" "$juce_dir"
    echo "$juce_version" > "$marker"
    rm -rf "$deps/src" "$apt/cache/archives"
    patch_juce
    log "JUCE ready in $juce_dir"
}

case "${1:-all}" in
    packages) install_packages ;;
    juce) fetch_juce ;;
    all) install_packages; fetch_juce ;;
    *) die "usage: setup.sh [all|packages|juce]" ;;
esac
