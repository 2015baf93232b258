# Installs the Debian packages the build and the tests need, when any is missing, with apt-get:
# as root, or through sudo for any other user. Sourced by the other scripts. When another package
# manager holds the dpkg or apt lock (as on a fresh machine that is still installing its own
# updates), apt-get waits for it, up to VISTELMO_APT_WAIT seconds (default 600), instead of
# failing at once.
vistelmo_deps() {
  local pkgs="cmake g++ make pkg-config libgtest-dev libgmock-dev libjpeg62-turbo-dev
    libavformat-dev libavcodec-dev libavutil-dev libswscale-dev $*"
  local missing=""
  for p in $pkgs; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
  done
  if [ -n "$missing" ]; then
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
      command -v sudo >/dev/null ||
        { echo "Installing$missing needs root: run this as root, or install sudo." >&2; exit 1; }
      sudo="sudo"
    fi
    local wait="-o DPkg::Lock::Timeout=${VISTELMO_APT_WAIT:-600}"
    $sudo apt-get $wait update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get $wait install -y -qq $missing
  fi
}
