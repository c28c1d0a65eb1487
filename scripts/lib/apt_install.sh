# shellcheck shell=bash
# Installs Debian packages quietly: one line names what is installed, and apt's own output goes to
# a log that is printed only when apt fails. Another apt or dpkg on the machine holding the lock is
# waited for (up to 10 minutes), never broken. Sourced by the scripts/install-*.sh scripts.

apt_as_root=()
if [ "$(id -u)" -ne 0 ]; then
    apt_as_root=(sudo)
fi

# The named packages that are not installed, one a line.
apt_missing_packages() {
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            echo "$package"
        fi
    done
}

# Runs apt-get as root with the lock wait, its output in a log shown only on failure.
apt_get_logged() {
    local log status=0
    log=$(mktemp "${TMPDIR:-/tmp}/quillmere-apt.XXXXXX")
    DEBIAN_FRONTEND=noninteractive "${apt_as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 "$@" \
        >"$log" 2>&1 </dev/null || status=$?
    if [ "$status" -ne 0 ]; then
        echo "apt-get $* failed (status $status):" >&2
        cat "$log" >&2
    fi
    rm -f "$log"
    return "$status"
}

apt_update() {
    apt_get_logged update
}

# Installs those of the named packages that are missing, saying which; nothing when none is.
apt_install_missing() {
    local missing
    mapfile -t missing < <(apt_missing_packages "$@")
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}"
    apt_update
    apt_get_logged install -y --no-install-recommends "${missing[@]}"
    echo "Installed ${#missing[@]} packages"
}
