#!/bin/sh
# First installation of a release archive for the current user, laid out the way the client's
# updater expects it:
#   $XDG_DATA_HOME/parlino/versions/<version>/   the release tree (bin/parlino, lib/parlino/...)
#   $XDG_DATA_HOME/parlino/current               link to versions/<version>
#   ~/.local/bin/parlino                         link to current/bin/parlino
# Usage: tools/install-user.sh <archive.tar.gz> <version>
# The client registers its parlino: link handler itself when it first starts.
set -eu

archive=${1:?usage: install-user.sh <archive.tar.gz> <version>}
version=${2:?usage: install-user.sh <archive.tar.gz> <version>}
case "$version" in
    */* | .* | "") echo "install-user.sh: '$version' is not a version" >&2; exit 2 ;;
esac

data=${XDG_DATA_HOME:-$HOME/.local/share}
root="$data/parlino"
tree="$root/versions/$version"
partial="$root/versions/.$version.partial"

mkdir -p "$root/versions" "$HOME/.local/bin"
chmod 700 "$root"
rm -rf "$partial"
mkdir "$partial"
# No absolute names, no "..", no owners or set-id bits from the archive.
tar -xzf "$archive" -C "$partial" --no-same-owner --no-same-permissions --no-overwrite-dir
if [ ! -x "$partial/bin/parlino" ]; then
    rm -rf "$partial"
    echo "install-user.sh: the archive has no bin/parlino" >&2
    exit 1
fi
rm -rf "$tree"
mv "$partial" "$tree"
# Switched in one rename, as the updater does.
ln -sfn "versions/$version" "$root/.current.new"
mv -T "$root/.current.new" "$root/current"
ln -sfn "$root/current/bin/parlino" "$HOME/.local/bin/parlino"
echo "Parlino $version installed in $tree"
