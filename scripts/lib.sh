# Shared helpers of the project's scripts: installing what is missing from Debian's packages.

# ensure_packages PKG...: installs the Debian packages that are not installed yet. Needs root
# (or sudo); otherwise says what to install and fails.
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
            sudo="sudo"
        else
            echo "Missing packages: ${missing[*]}" >&2
            echo "Install them as root: apt-get install ${missing[*]}" >&2
            return 1
        fi
    fi
    for pkg in "${missing[@]}"; do
        if [[ "$pkg" == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
            echo "Adding the i386 architecture (needed by wine32)"
            $sudo dpkg --add-architecture i386
            NOLT_APT_UPDATED=""
        fi
    done
    if [ -z "${NOLT_APT_UPDATED:-}" ]; then
        $sudo apt-get update -qq || { echo "apt-get update failed" >&2; return 1; }
        NOLT_APT_UPDATED=1
    fi
    echo "Installing: ${missing[*]}"
    if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
            "${missing[@]}" >/dev/null; then
        echo "Could not install: ${missing[*]}" >&2
        echo "Install them by hand: apt-get install ${missing[*]}" >&2
        return 1
    fi
}

nolt_jobs() { nproc 2>/dev/null || echo 2; }
