# Sourced by the scripts and black-box tests that start the device emulator in the background.
# wait_for_emulator_port OUT PID: waits until the emulator started as PID has printed its
# "listening on 127.0.0.1 port N" line into OUT, and prints N. Fails when the emulator ends
# first or has not answered within 30 s. The shell may not have created OUT yet.
wait_for_emulator_port() {
    local out="$1" pid="$2" found
    for _ in $(seq 1 300); do
        if [[ -f "$out" ]]; then
            found="$(sed -n 's/^listening on 127\.0\.0\.1 port \([0-9][0-9]*\)$/\1/p' "$out")"
            if [[ -n "$found" ]]; then
                echo "$found"
                return 0
            fi
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "the device emulator did not start" >&2
    return 1
}
