# The same conversion as chan2mml, as a plain one-pass awk program, for
# listings without long lines, NUL or Ctrl-Z bytes:
#   LC_ALL=C awk -f chan2mml.awk LISTING     writes LISTING.mml
BEGIN { waiting = 0; found = 0 }
{
    line = $0
    sub(/\r$/, "", line)
    if (waiting) {
        note[waiting] = fold(line)
        waiting = 0
    }
    if (line ~ /^Channel: ([1-9]|1[0-6])$/) {
        channel = substr(line, 10) + 0
        if (!(channel in note)) {
            waiting = channel
            note[channel] = ""
            found++
        }
    }
    # Once all sixteen channels have their notes nothing more can change.
    if (found == 16 && !waiting) {
        exit
    }
}
function fold(text,    result, i, n, byte) {
    gsub(/#/, "+", text)
    result = ""
    n = length(text)
    for (i = 1; i <= n; ) {
        byte = substr(text, i, 1)
        result = result byte
        if (byte == "&") {
            i += (substr(text, i + 2, 1) == "+") ? 3 : 2
        } else {
            i++
        }
    }
    return tolower(result)
}
END {
    output = FILENAME ".mml"
    printf "Converted MML\r\n180\r\n" > output
    letters = "ABCDEFGHIJKLMNOP"
    for (channel = 1; channel <= 16; channel++) {
        if (channel in note) {
            printf "%s %s\r\n", substr(letters, channel, 1), note[channel] > output
        }
    }
}
