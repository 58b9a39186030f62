#!/usr/bin/env bash
# Runs one test process with a temporary HOME of its own, so logs, settings
# and presets never touch the user's. With --gui the process gets a display:
# the one already exported, or an X server of its own. With --own-display (or
# QUORVANE_OWN_DISPLAY=1 in the environment, which CTest sets for the tests
# that need the keyboard focus, read the screen back or move the real pointer)
# it always gets an X server of its own, which no other test's windows cover
# or take the focus from. With --test-ca the process sees
# a system CA bundle that also holds a CA made here for the test, and the
# server certificate that CA signed for 127.0.0.1 and localhost lies in
# QUORVANE_TEST_CERT / QUORVANE_TEST_KEY, so HTTPS tests on loopback keep
# certificate checks on. With --no-display the process runs as on a host
# without a desktop: DISPLAY unset, no Xvfb. With --private-opt the process
# sees an empty folder of its own as /opt (the all-users data folder), so a
# test can write the all-users settings and presets without touching the
# machine's.
set -u
gui=0
test_ca=0
no_display=0
private_opt=0
own_display=${QUORVANE_OWN_DISPLAY:-0}
while [ $# -gt 0 ]; do
    case "$1" in
        --gui) gui=1; shift ;;
        --test-ca) test_ca=1; shift ;;
        --no-display) no_display=1; shift ;;
        --private-opt) private_opt=1; shift ;;
        --own-display) own_display=1; shift ;;
        *) break ;;
    esac
done

home=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-test-XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config"
mkdir -p "$XDG_CONFIG_HOME"

# Folders and files bound over the machine's ones in a private mount
# namespace, for this process tree only: pairs of source and target.
mounts=()
if [ "$test_ca" = 1 ]; then
    system_bundle=/etc/ssl/certs/ca-certificates.crt
    ca="$home/test-ca"
    mkdir -p "$ca"
    if ! {
        openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
            -subj "/CN=Quorvane test CA" -keyout "$ca/ca.key" -out "$ca/ca.crt" \
            -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" &&
        openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
            -subj "/CN=localhost" -keyout "$ca/server.key" -out "$ca/server.csr" &&
        printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n' > "$ca/server.ext" &&
        openssl x509 -req -in "$ca/server.csr" -CA "$ca/ca.crt" -CAkey "$ca/ca.key" -CAcreateserial \
            -days 2 -extfile "$ca/server.ext" -out "$ca/server.crt" &&
        { cat "$system_bundle"; echo; cat "$ca/ca.crt"; } > "$ca/bundle.crt"
    } >"$ca/openssl.log" 2>&1; then
        echo "run_isolated.sh: could not make the test CA:" >&2
        cat "$ca/openssl.log" >&2
        exit 1
    fi
    export QUORVANE_TEST_CA="$ca/ca.crt"
    export QUORVANE_TEST_CERT="$ca/server.crt"
    export QUORVANE_TEST_KEY="$ca/server.key"
    # The whole certificate folder is replaced by one holding only the
    # bundle: the HTTPS client otherwise reads every file of the folder on
    # each request, which on a loaded machine costs more than a second.
    mkdir -p "$ca/certs"
    cp "$ca/bundle.crt" "$ca/certs/ca-certificates.crt"
    mounts+=("$ca/certs" /etc/ssl/certs)
fi

if [ "$private_opt" = 1 ]; then
    mkdir -p "$home/opt"
    mounts+=("$home/opt" /opt)
fi

prefix=()
if [ ${#mounts[@]} -gt 0 ]; then
    prefix=(unshare -m sh -c 'while [ "$1" != -- ]; do mount --bind "$1" "$2" || exit 1; shift 2; done; shift; exec "$@"' sh "${mounts[@]}" --)
fi

unset QUORVANE_OWN_DISPLAY
if [ "$no_display" = 1 ]; then
    unset DISPLAY
elif [ "$own_display" = 1 ] || { [ "$gui" = 1 ] && [ -z "${DISPLAY:-}" ]; }; then
    prefix=("$(dirname "$0")/own_display.sh" "${prefix[@]}")
fi
"${prefix[@]}" "$@"
